// Frames saved as PNG pictures, for screenshots and for the tests' reference
// pictures, and the icon's images for the desktop. Not part of what the
// program itself calls.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Writes width × height 16-bit display pixels (rows packed, 5-6-5 or 1-5-5-5)
// as an 8-bit RGB PNG, each channel widened so that full intensity is 255.
// False when the file cannot be written.
bool write_png(const std::string& path, const uint16_t* pixels, int width, int height, bool is565);

// Writes 0xAARRGGBB pixels (rows packed) as an 8-bit RGBA PNG.
bool write_png_argb(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace platform
