// The display's 16-bit pixels as 8-bit red, green and blue: each field
// scaled to 0..255 by repeating its top bits, so that full scale is 255 and
// black stays 0. Screenshots, recordings and the web page's canvas all see
// the same colours.
#pragma once

#include <cstdint>

namespace platform {

constexpr unsigned widen5(unsigned v) { return v << 3 | v >> 2; }
constexpr unsigned widen6(unsigned v) { return v << 2 | v >> 4; }

// 0xRRGGBB of a 5-6-5 or 1-5-5-5 pixel.
constexpr uint32_t rgb_of(uint16_t p, bool is565) {
    unsigned r = widen5(is565 ? p >> 11 : (p >> 10) & 31);
    unsigned g = is565 ? widen6((p >> 5) & 63) : widen5((p >> 5) & 31);
    return r << 16 | g << 8 | widen5(p & 31);
}

}  // namespace platform
