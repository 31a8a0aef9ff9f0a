// The keyed copy of a narrow rectangle, such as a letter: every pixel that is
// not the key colour is copied, a row at a time in wide registers, which
// costs less than walking the rows' opaque runs. Pitches are in pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

namespace platform {

using KeyedBlend = void (*)(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch, int width, int height,
                            uint16_t key);

using KeyedBlendVersion = ProcessorVersion<KeyedBlend>;

// The versions this processor runs, the fastest first, the plain one last.
const std::vector<KeyedBlendVersion>& keyed_blend_versions();
// The version keyed copies use: the fastest, unless a test chose another.
const KeyedBlendVersion& keyed_blend_version();
void use_keyed_blend_version(const KeyedBlendVersion& version);

}  // namespace platform
