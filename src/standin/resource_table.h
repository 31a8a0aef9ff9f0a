// The resources embedded by the build from the resource script.
#pragma once

namespace platform {

struct EmbeddedResource {
    unsigned id;
    unsigned type;  // 10 for RCDATA, 14 for an icon group
    const unsigned char* begin;
    const unsigned char* end;
};

// Ends with an entry whose id is 0.
extern const EmbeddedResource embedded_resources[];

}  // namespace platform
