// A zoomer frame on fixture tables: look-ups, offsets, palettes, the counter,
// and every way the frame can fail.
#include <cstring>

#include "display/errors.h"
#include "display/pictures.h"
#include "letters/font.h"
#include "standin/stretch.h"
#include "support.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"
#include "zoomer/render.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

namespace {

using test::boxes;
using test::dx_box;
using virtual_time::Call;

// A ring image whose samples name their place, and palettes whose entries
// are their own index, so every frame pixel tells what it looked up.
uint8_t fixture_sample(int a, int d) { return static_cast<uint8_t>(a * 7 + d * 13 + 100); }

void make_fixture_tables() {
    precalc_state = PrecalcState{precalc_rows, 0};  // the depth and angle tables only
    while (!precalc_step(precalc_state)) {
    }
    for (int a = 0; a < ring_samples; ++a)
        for (int d = 0; d < ring_count; ++d) ring_image[a * ring_count + d] = fixture_sample(a, d);
    tile_ring_image();
}

class Frame : public test::Fresh {
protected:
    static void SetUpTestSuite() { make_fixture_tables(); }
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
        for (int i = 0; i < palette_count * palette_size; ++i) palette_table[i] = static_cast<uint16_t>(i);
        palette_index = 0;
    }
    // A pixel of the rendered 300×240 frame.
    static uint16_t fractal(int col, int row) {
        LockedSurface locked;
        lock_surface(frakscr, "", locked);
        uint16_t p = locked.row(row)[col];
        frakscr->Unlock(nullptr);
        return p;
    }
    static std::vector<uint16_t> whole_fractal() {
        std::vector<uint16_t> all;
        for (int r = 0; r < frame_height; ++r)
            for (int c = 0; c < frame_width; ++c) all.push_back(fractal(c, r));
        return all;
    }
};

TEST_F(Frame, CentreShowsItsRingAndDirectionMovedByTheOffsets) {
    struct Case {
        int16_t depth, angle;
        int ring, direction;
    };
    for (Case c :
         {Case{0, 0, 1374, 256}, Case{3000, 1000, 4095, 232}, Case{2721, 0, 4095, 256}, Case{2720, 768, 4094, 0}}) {
        depth_offset = c.depth;
        angle_offset = c.angle;
        palette_index = 0;
        ASSERT_FALSE(zoomer_frame());
        EXPECT_EQ(fractal(150, 120), fixture_sample(c.direction, c.ring)) << c.depth << "," << c.angle;
    }
}

TEST_F(Frame, FullTurnOfTheAngleShowsTheSamePicture) {
    angle_offset = 0;
    ASSERT_FALSE(zoomer_frame());
    auto at_zero = whole_fractal();
    palette_index = 0;
    angle_offset = 1024;
    ASSERT_FALSE(zoomer_frame());
    EXPECT_EQ(whole_fractal(), at_zero);
}

TEST_F(Frame, PalettesCycleThroughTheFirst126AndReadOnIntoTheNext) {
    palette_index = 125;
    ASSERT_FALSE(zoomer_frame());
    EXPECT_EQ(palette_index, 0);
    uint16_t corner = fractal(0, 0);  // depth 4, angle 402
    EXPECT_EQ(corner, 125 * 128 + fixture_sample(402, 4));
    EXPECT_GE(fixture_sample(402, 4), 128) << "a count of 128 or more reads the next palette";
    ASSERT_FALSE(zoomer_frame());
    EXPECT_EQ(fractal(0, 0), fixture_sample(402, 4)) << "palette 0 again";
    EXPECT_EQ(palette_index, 1);
}

TEST_F(Frame, StretchedUnderTheOverlayAndCounter) {
    magnification = 1;
    ASSERT_FALSE(zoomer_frame());
    EXPECT_EQ(virtual_time::flip_count(), 1);
    EXPECT_EQ(virtual_time::screen_pixel(320, 240), fractal(150, 120)) << "the middle of the screen";
    EXPECT_EQ(virtual_time::screen_pixel(321, 241), fractal(150, 120));
    auto screen = virtual_time::screen();
    EXPECT_NE(screen[2 * 640 + 2], fractal(0, 1)) << "the overlay frame covers the corner";
}

// Every version of the look-up and of the stretch this processor runs shows,
// for views across the whole range of the offsets, at the last palette and
// in both pixel formats, the very frame of the plain definitions, and none
// writes past the fractal's 300 columns.
class FrameVersions : public test::Fresh {
protected:
    static void SetUpTestSuite() { make_fixture_tables(); }
    void TearDown() override {
        use_render_version(render_versions().front());
        platform::use_stretch_version(platform::stretch_versions().front());
        test::Fresh::TearDown();
    }
    struct Shown {
        std::vector<uint16_t> fractal;  // whole rows of frakscr, the padding after each row included
        std::vector<uint16_t> screen;
    };
    static Shown shown() {
        Shown s;
        LockedSurface locked;
        lock_surface(frakscr, "", locked);
        for (int r = 0; r < frame_height; ++r)
            s.fractal.insert(s.fractal.end(), locked.row(r), locked.row(r) + locked.pitch);
        frakscr->Unlock(nullptr);
        s.screen = virtual_time::screen();
        return s;
    }
};

// Where two pictures first differ, as "x,y", or empty.
std::string first_difference(const std::vector<uint16_t>& got, const std::vector<uint16_t>& expected, int width) {
    if (got.size() != expected.size()) return "sizes";
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) return std::to_string(i % width) + "," + std::to_string(i / width);
    return "";
}

TEST_F(FrameVersions, AllDrawThePlainFrame) {
    struct View {
        int16_t depth, angle;
        int32_t palette;
    };
    const View views[] = {
        {0, 0, 0},          {1798, 300, 17},    {3000, 1000, 125},  // rest, typical, clamped deep
        {3996, 1024, 60},   {4095, 1023, 1},    {-7, -3, 2},        // the deepest view, a full turn, wrapped sums
        {32767, -32768, 3}, {-32768, 32767, 4},                     // the extremes of 16 bits
    };
    for (bool is565 : {false, true}) {
        test::reset_program();
        virtual_time::set_pixel_format_565(is565);
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
        for (View v : views) {
            auto show = [&](const RenderVersion& look_up, const platform::StretchVersion& stretch) {
                use_render_version(look_up);
                platform::use_stretch_version(stretch);
                depth_offset = v.depth;
                angle_offset = v.angle;
                palette_index = v.palette;
                EXPECT_FALSE(zoomer_frame());
                return shown();
            };
            Shown plain = show(render_versions().back(), platform::stretch_versions().back());
            int pitch = int(plain.fractal.size()) / frame_height;
            for (const auto& look_up : render_versions())
                for (const auto& stretch : platform::stretch_versions()) {
                    Shown s = show(look_up, stretch);
                    std::string where = std::string(look_up.name) + " and " + stretch.name + ", " +
                                        (is565 ? "5-6-5" : "1-5-5-5") + ", offsets " + std::to_string(v.depth) + "," +
                                        std::to_string(v.angle);
                    EXPECT_EQ(first_difference(s.fractal, plain.fractal, pitch), "") << "fractal, " << where;
                    EXPECT_EQ(first_difference(s.screen, plain.screen, 640), "") << "screen, " << where;
                }
        }
    }
}

// The look-ups that pick samples from whole tiles anchor each block at the
// tile of its first sample: every remainder of the offsets modulo a tile
// moves the samples within their tiles, and the deepest views clamp some
// of a block's rings and not others. Each version reads exactly the plain
// definition's counts there too.
TEST_F(FrameVersions, EveryRemainderOfTheOffsetsAndTheClampReadThePlainCounts) {
    std::vector<uint16_t> palette(palette_count * palette_size);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint16_t>(i);
    constexpr int pitch = frame_width + 20;
    auto draw = [&](const RenderVersion& version, int16_t depth, int16_t angle) {
        std::vector<uint16_t> pixels(frame_height * pitch, 0xBEEF);
        version.run(pixels.data(), pitch, palette.data(), depth, angle);
        return pixels;
    };
    std::vector<std::pair<int16_t, int16_t>> offsets;
    for (int16_t d = 1800; d < 1808; ++d)
        for (int16_t a = 296; a < 304; ++a) offsets.push_back({d, a});
    for (int16_t d = 2715; d < 2731; ++d) offsets.push_back({d, static_cast<int16_t>(d % 1024)});
    for (auto [depth, angle] : offsets) {
        auto plain = draw(render_versions().back(), depth, angle);
        for (const auto& version : render_versions())
            ASSERT_EQ(first_difference(draw(version, depth, angle), plain, pitch), "")
                << version.name << ", offsets " << depth << "," << angle;
    }
}

int glyph_at(int x) {
    // The fixture digits paint glyph g in the colour 0x100 + g.
    return virtual_time::screen_pixel(x + 3, 468 + 3) - 0x100;
}

class Counter : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        virtual_time::set_resource(145, test::Targa{88, 8, [](int x, int) { return uint16_t(0x100 + x / 8); }}.bytes());
        virtual_time::set_pixel_format_565(false);  // the fixture's colours stay as they are
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
    }
    std::string draw(int64_t value) {
        EXPECT_FALSE(draw_zoom_counter(back_surface, value));
        front_surface->Flip(nullptr, DDFLIP_WAIT);
        char text[32];
        int length = format_zoom_counter(text, sizeof text, value);
        return std::string(text, length);
    }
};

TEST_F(Counter, RightAlignedToX570InTheDigitsOrder) {
    EXPECT_EQ(draw(1), "000000000000000001x");
    EXPECT_EQ(glyph_at(418), 9) << "0 is the tenth glyph";
    EXPECT_EQ(glyph_at(554), 0) << "1 is the first";
    EXPECT_EQ(glyph_at(562), 10) << "the x ends at 569";
    EXPECT_EQ(virtual_time::screen_pixel(413, 471), 0) << "nothing left of the text";
}

TEST_F(Counter, TextsOfTellingValues) {
    EXPECT_EQ(draw(0), "000000000000000000x");
    EXPECT_EQ(draw(5000000000000000LL), "005000000000000000x");
    EXPECT_EQ(draw(1234567890123456789LL), "1234567890123456789x");
    EXPECT_EQ(glyph_at(570 - 20 * 8), 0) << "a longer text grows to the left";
    EXPECT_EQ(glyph_at(570 - 2 * 8), 8) << "9";
    EXPECT_EQ(draw(INT64_MIN), "-9223372036854775808x");
    EXPECT_EQ(glyph_at(570 - 21 * 8), 0) << "a minus sign is drawn with glyph 0";
}

TEST_F(Frame, DisplayGoneEndsTheZoomerAndTheShow) {
    ReleaseDirectDraw();
    EXPECT_TRUE(zoomer_frame());
    EXPECT_TRUE(abort_flag);
}

// After a switch away the frame restores every surface it draws with, the
// overlay, the counter's digits and the font drawn into them again, and
// shows no restored memory.
TEST_F(Frame, LostSurfacesAreRestoredWithTheirPicturesFirst) {
    virtual_time::lose_surfaces();
    EXPECT_FALSE(zoomer_frame());
    EXPECT_EQ(virtual_time::flip_count(), 1);
    EXPECT_TRUE(boxes().empty());
    for (LPDIRECTDRAWSURFACE s : {himem, anzeige, font}) EXPECT_EQ(s->IsLost(), DD_OK);
    // The overlay's frame covers the screen's corners.
    EXPECT_NE(virtual_time::screen_pixel(0, 0), virtual_time::restored_pixel(0, 0, pixel_565));
    PictureBuffer letters = load_picture(131, font_width, font_height, "font");
    ASSERT_TRUE(letters);
    EXPECT_EQ(test::surface_pixels(font, font_width, font_height),
              std::vector<uint16_t>(letters.get(), letters.get() + font_width * font_height));
}

using FrameFailure = test::Failure<>;

class FrameFailures : public Frame, public ::testing::WithParamInterface<FrameFailure> {};

TEST_P(FrameFailures, EndTheFrameWithoutFlipOrAbort) {
    int flips = virtual_time::flip_count();
    GetParam().arrange();
    EXPECT_TRUE(zoomer_frame());
    EXPECT_EQ(virtual_time::flip_count(), flips);
    EXPECT_FALSE(abort_flag);
    EXPECT_EQ(boxes(), GetParam().boxes);
    EXPECT_EQ(bool(front_surface), GetParam().boxes.empty()) << "a report closes the display";
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, FrameFailures,
    ::testing::Values(FrameFailure{"lock",
                                   [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                                   {{"DX-Error", dx_box("frak lock", DDERR_SURFACEBUSY)}}},
                      FrameFailure{"lock_without_address", [] { virtual_time::lock_without_pointer(1); }, {}},
                      FrameFailure{"stretch",
                                   [] { virtual_time::fail_call(Call::Blt, 1, DDERR_GENERIC); },
                                   {{"DX-Error", dx_box("BLIT frak", DDERR_GENERIC)}}},
                      FrameFailure{"overlay",
                                   [] { virtual_time::fail_call(Call::BltFast, 1, DDERR_GENERIC); },
                                   {{"DX-Error", dx_box("BLIT himem", DDERR_GENERIC)}}},
                      FrameFailure{"counter",
                                   [] { virtual_time::fail_call(Call::BltFast, 5, DDERR_GENERIC); },
                                   {{"DX-Error", dx_box("BLIT anzeige", DDERR_GENERIC)}}}),
    test::row_name);

}  // namespace
