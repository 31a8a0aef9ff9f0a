// Reads the program's icon group: the largest uncompressed 32-bit entry.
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

// False when the data holds no 32-bit BMP entry that fits inside it.
bool decode_icon(const unsigned char* data, size_t size, IconImage& image);

}  // namespace platform
