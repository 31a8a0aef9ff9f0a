// Reads the program's icon group: its uncompressed 32-bit entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // rows top first, 0xAARRGGBB
};

// Every 32-bit BMP entry that fits inside the data, in the group's order.
std::vector<IconImage> decode_icons(const unsigned char* data, size_t size);
// The widest of them; false when there is none.
bool decode_icon(const unsigned char* data, size_t size, IconImage& image);

}  // namespace platform
