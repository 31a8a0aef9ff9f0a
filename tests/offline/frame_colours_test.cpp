// The frames as the video encoders take them: RGB widened as the PNG
// pictures are, and BT.709 limited-range 4:2:0, each pixel a crisp block.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "offline/frame_colours.h"

namespace {

uint16_t pack565(unsigned r, unsigned g, unsigned b) { return uint16_t(r >> 3 << 11 | g >> 2 << 5 | b >> 3); }

struct Planes {
    int width, height;
    std::vector<uint8_t> y, cb, cr;
    Planes(int w, int h) : width(w), height(h), y(w * h), cb(w * h / 4), cr(w * h / 4) {}
    void fill(const platform::FrameColours& colours, const std::vector<uint16_t>& pixels, int source_width, int scale) {
        uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
        int strides[3] = {width, width / 2, width / 2};
        colours.to_yuv420(pixels.data(), source_width, int(pixels.size()) / source_width, scale, planes, strides);
    }
};

TEST(FrameColours, PlainColoursAsBT709LimitedRange) {
    struct Case {
        const char* name;
        unsigned r, g, b;
        int y, cb, cr;  // the exact values, rounded
    };
    // Y = 16 + 219 (0.2126 R + 0.7152 G + 0.0722 B) / 255, and so on.
    const Case cases[] = {
        {"black", 0, 0, 0, 16, 128, 128},       {"white", 255, 255, 255, 235, 128, 128},
        {"grey", 132, 130, 132, 128, 129, 129}, {"red", 255, 0, 0, 63, 102, 240},
        {"green", 0, 255, 0, 173, 42, 26},      {"blue", 0, 0, 255, 32, 240, 118},
    };
    platform::FrameColours colours(true);
    for (const Case& c : cases) {
        Planes out(2, 2);
        out.fill(colours, std::vector<uint16_t>(4, pack565(c.r, c.g, c.b)), 2, 1);
        EXPECT_NEAR(out.y[0], c.y, 1) << c.name;
        EXPECT_NEAR(out.cb[0], c.cb, 1) << c.name;
        EXPECT_NEAR(out.cr[0], c.cr, 1) << c.name;
    }
}

TEST(FrameColours, EnlargedPixelsStayCrispBlocks) {
    // Two pixels side by side, white and black, enlarged three times: every
    // luma sample belongs to one of them; a chroma sample whose 2×2 block
    // straddles both is their mean, grey.
    platform::FrameColours colours(true);
    std::vector<uint16_t> pixels = {0xFFFF, 0x0000, 0xFFFF, 0x0000};  // 2 × 2
    Planes out(6, 6);
    out.fill(colours, pixels, 2, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(out.y[y * 6 + x], x < 3 ? 235 : 16) << x << "," << y;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(out.cb[i], 128);
        EXPECT_EQ(out.cr[i], 128);
    }

    std::vector<uint8_t> rgb(6 * 6 * 4);
    colours.to_rgb(pixels.data(), 2, 2, 3, rgb.data(), 6 * 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(rgb.data())[y * 6 + x], x < 3 ? 0xFFFFFFu : 0u);
}

TEST(FrameColours, RgbWidensBothPixelFormatsAsThePictures) {
    platform::FrameColours f565(true), f555(false);
    EXPECT_EQ(f565.rgb(0xFFFF), 0xFFFFFFu);
    EXPECT_EQ(f565.rgb(0x8410), 0x848284u);  // 10000 100000 10000: top bits repeated
    EXPECT_EQ(f555.rgb(0x7FFF), 0xFFFFFFu);
    EXPECT_EQ(f555.rgb(0x4210), 0x848484u);
    EXPECT_EQ(f555.rgb(0x8000), 0u) << "the 1-5-5-5 top bit is no colour";
}

// Every version this processor runs converts exactly as the plain one, for
// both formats, in whole vectors and in the rest of a row, enlarged or not.
TEST(FrameColours, EveryVersionConvertsAsThePlainOne) {
    struct Size {
        int width, height, scale;
    };
    const Size sizes[] = {{640, 4, 1}, {70, 6, 1}, {17, 2, 2}, {33, 3, 3}};
    std::mt19937 random(11);
    auto convert = [](const platform::ColourVersion& version, bool is565, const std::vector<uint16_t>& pixels, Size s) {
        platform::use_colour_version(version);
        platform::FrameColours colours(is565);
        int w = s.width * s.scale, h = s.height * s.scale;
        Planes planes(w, h);
        planes.fill(colours, pixels, s.width, s.scale);
        std::vector<uint8_t> rgb(size_t(w) * h * 4);
        colours.to_rgb(pixels.data(), s.width, s.height, s.scale, rgb.data(), w * 4);
        planes.y.insert(planes.y.end(), planes.cb.begin(), planes.cb.end());
        planes.y.insert(planes.y.end(), planes.cr.begin(), planes.cr.end());
        planes.y.insert(planes.y.end(), rgb.begin(), rgb.end());
        return planes.y;
    };
    for (bool is565 : {true, false})
        for (Size s : sizes) {
            std::vector<uint16_t> pixels(size_t(s.width) * s.height);
            for (auto& p : pixels) p = static_cast<uint16_t>(random());
            auto plain = convert(platform::colour_versions().back(), is565, pixels, s);
            for (const auto& version : platform::colour_versions())
                EXPECT_EQ(convert(version, is565, pixels, s), plain)
                    << version.name << (is565 ? " 5-6-5 " : " 1-5-5-5 ") << s.width << "x" << s.height << " ×"
                    << s.scale;
        }
    platform::use_colour_version(platform::colour_versions().front());
    EXPECT_STREQ(platform::colour_versions().back().name, "plain");
}

}  // namespace
