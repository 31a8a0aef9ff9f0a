// The show's 16-bit pixels (5-6-5 or 1-5-5-5) as the video encoders take
// them, each pixel enlarged to a crisp block of scale × scale: 8-bit RGB
// words widened as our PNG pictures are (exactly, by a table over all 65536
// pixel values), or BT.709 limited-range Y, Cb, Cr planes at 4:2:0 (in
// integer arithmetic, to within a step of the exact values).
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class FrameColours {
public:
    explicit FrameColours(bool is565);

    uint32_t rgb(uint16_t pixel) const { return rgb_[pixel]; }  // 0x00RRGGBB

    // `pixels`: width × height, rows packed. `stride` and `strides` in bytes.
    void to_rgb(const uint16_t* pixels, int width, int height, int scale, uint8_t* out, int stride) const;
    // A chroma sample is the mean of its 2×2 block of pixels; the enlarged
    // width and height must be even.
    void to_yuv420(const uint16_t* pixels, int width, int height, int scale, uint8_t* const planes[3],
                   const int strides[3]) const;

private:
    bool is565_;
    std::vector<uint32_t> rgb_;
};

}  // namespace platform
