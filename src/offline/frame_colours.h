// The show's 16-bit pixels (5-6-5 or 1-5-5-5) as the video encoders take
// them, each pixel enlarged to a crisp block of scale × scale: 8-bit RGB
// words widened as our PNG pictures are, or BT.709 limited-range Y, Cb, Cr
// planes at 4:2:0 (in integer arithmetic, to within a step of the exact
// values).
#pragma once

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

namespace platform {

class FrameColours {
public:
    explicit FrameColours(bool is565);

    uint32_t rgb(uint16_t pixel) const;  // 0x00RRGGBB

    // `pixels`: width × height, rows packed. `stride` and `strides` in bytes.
    void to_rgb(const uint16_t* pixels, int width, int height, int scale, uint8_t* out, int stride) const;
    // A chroma sample is the mean of its 2×2 block of pixels; the enlarged
    // width and height must be even.
    void to_yuv420(const uint16_t* pixels, int width, int height, int scale, uint8_t* const planes[3],
                   const int strides[3]) const;

private:
    bool is565_;
};

// The conversion's hot loops, a row or a pair of rows at a time.
struct ColourLoops {
    // The luma of two rows of `width` pixels (even), and the chroma of their
    // 2×2 blocks.
    void (*yuv_rows)(const uint16_t* const rows[2], bool is565, int width, uint8_t* const luma[2], uint8_t* cb,
                     uint8_t* cr);
    // A row of pixels as 0RGB words.
    void (*rgb_row)(const uint16_t* row, bool is565, int width, uint32_t* out);
};
using ColourVersion = ProcessorVersion<ColourLoops>;

// The versions this processor runs, the fastest first, the plain one last.
const std::vector<ColourVersion>& colour_versions();
// The version the conversion uses: the fastest, unless a test chose another.
const ColourVersion& colour_version();
void use_colour_version(const ColourVersion& version);

}  // namespace platform
