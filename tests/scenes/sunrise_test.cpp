// The sunrise: its set-up and every way it fails, the bars' geometry and
// brightness, the frames on screen, and the scene run in virtual time.
#include <vector>

#include "display/pictures.h"
#include "scenes/sunrise.h"
#include "base/stopwatch.h"
#include "support.h"

namespace {

using test::boxes;
using test::dx_box;
using virtual_time::Call;

// Counted in 16-bit values, not bytes.
constexpr int band_size = bar_band_width * bar_band_height;
constexpr uint16_t untouched = 0x1234;

// A picture as the program reads it: 1-5-5-5, top row first.
std::vector<uint16_t> picture(int id, int width, int height) {
    std::vector<uint16_t> pixels(width * height);
    // The loader returns false on success. EXPECT is used because this function returns a value,
    // which the ASSERT macros do not allow; after a failed load the test goes on with what is in
    // the buffer.
    EXPECT_FALSE(load_tga_resource(id, pixels.data(), width, height)) << id;
    return pixels;
}

// Index of the first value that differs, -1 when there is none.
int first_difference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    // Compares the common length first. If that part is equal but one side is longer, the shorter
    // length is returned, so {1, 2} against {1, 2, 3} gives 2 and a frame cut short cannot pass as
    // equal.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

// Rows top..bottom-1 of a 640-wide frame.
std::vector<uint16_t> rows(const std::vector<uint16_t>& frame, int top, int bottom) {
    return std::vector<uint16_t>(frame.begin() + top * 640, frame.begin() + bottom * 640);
}

// The scene's clock `t` milliseconds after its reset.
void bars_time(int32_t t) {
    // The reset makes each call start again from zero, so a test can ask for several times in any
    // order without adding them up.
    scene_clock.reset();
    virtual_time::advance_ms(t);
}

class Sunrise : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        // The pixel format has to be chosen before the display is opened. The virtual call lets a
        // derived fixture open it in the other format.
        virtual_time::set_pixel_format_565(format_565());
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    }
    void TearDown() override {
        // The sun surface belongs to the display, so it is released before the base fixture takes
        // its turn.
        free_sunrise();
        test::Fresh::TearDown();
    }
    virtual bool format_565() const { return true; }
};

// --- set-up -------------------------------------------------------------------

TEST_F(Sunrise, SetUpFillsSunAndCollectsTheLetteringInRowOrder) {
    // The set-up returns true when it fails, hence ASSERT_FALSE for success.
    ASSERT_FALSE(init_sunrise());
    EXPECT_TRUE(boxes().empty());
    ASSERT_TRUE(sun);
    ASSERT_TRUE(bar_band);
    auto sunrise = picture(137, sun_width, sun_height);
    // The expected picture is widened in the same way as the loaded one, so the comparison holds
    // for the format the display uses.
    widen_555(sunrise.data(), sun_width * sun_height);
    EXPECT_EQ(first_difference(test::surface_pixels(sun, sun_width, sun_height), sunrise), -1);

    // "Presents" in script: the lettering is drawn for exactly 2991 particles.
    EXPECT_EQ(bar_particle_count, 2991);
    for (int i = 0; i < bar_particle_count; ++i) {
        const BarParticle& p = bar_particles[i];
        // The lettering is 184 pixels wide and centred: (640 - 184) / 2 = 228 is its first column
        // and 228 + 183 = 411 its last.
        ASSERT_TRUE(p.home_x >= 228 && p.home_x <= 411 && p.row >= 0 && p.row < 47) << i;
        ASSERT_TRUE(p.intensity >= 3 && p.intensity <= 31) << i;
        if (i > 0) {
            const BarParticle& q = bar_particles[i - 1];
            // The comparison is strict, so besides the order it rules out two particles from the
            // same pixel.
            ASSERT_TRUE(q.row < p.row || (q.row == p.row && q.home_x < p.home_x)) << "row-major at " << i;
        }
    }
}

// Builds a lettering with a few telling pixels. 0x7FE2 is bright in red and green but has 2 in its
// low bits and is dropped; 0x7C03 has 3 there and is kept. The filling, 0x7FE0, has low bits of
// zero and must give no particle at all.
TEST_F(Sunrise, OnlyLowBitsAboveTwoMakeParticles) {
    // Only the low five bits count, whatever the rest of the pixel holds.
    virtual_time::set_resource(138, test::Targa{184, 47,
                                                [](int x, int y) -> uint16_t {
                                                    if (y == 0 && x == 0) return 0x0002;
                                                    if (y == 0 && x == 1) return 0x7FE2;
                                                    if (y == 0 && x == 2) return 0x0003;
                                                    if (y == 0 && x == 183) return 0x001F;
                                                    if (y == 46 && x == 7) return 0x7C03;
                                                    if (y == 46 && x == 183) return 0x7FFF;
                                                    return 0x7FE0;
                                                }}
                                        .bytes());
    ASSERT_FALSE(init_sunrise());
    struct Expected {
        int home_x, row, intensity;
    };
    // A particle's home is its column in the lettering plus 228: columns 2, 183 and 7 become 230,
    // 411 and 235. The intensity is the low five bits as they stand.
    const Expected expected[] = {{230, 0, 3}, {411, 0, 31}, {235, 46, 3}, {411, 46, 31}};
    ASSERT_EQ(bar_particle_count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar_particles[i].home_x, expected[i].home_x) << i;
        EXPECT_EQ(bar_particles[i].row, expected[i].row) << i;
        EXPECT_EQ(bar_particles[i].intensity, expected[i].intensity) << i;
    }
}

TEST_F(Sunrise, SunComesToSystemMemoryWhenTheVideocardHasNoRoom) {
    // The display's own surfaces exist by now, so call 1 is the first attempt to create the sun;
    // the second attempt, in system memory, is let through.
    virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFVIDEOMEMORY);
    ASSERT_FALSE(init_sunrise());
    EXPECT_TRUE(boxes().empty());
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(sun->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}

using SetUpFailure = test::Failure<>;

class SunriseSetUpFailure : public Sunrise, public ::testing::WithParamInterface<SetUpFailure> {};

TEST_P(SunriseSetUpFailure, StopsWithItsReportAndLeavesNothingToRelease) {
    // The display is open but nothing of the sunrise is set up yet, so the call numbers in the
    // rows count from the start of init_sunrise.
    GetParam().arrange();
    EXPECT_TRUE(init_sunrise());
    EXPECT_EQ(boxes(), GetParam().boxes);
    EXPECT_FALSE(front_surface) << "a report closes the display";
    EXPECT_FALSE(abort_flag) << "the shell, not the set-up, stops the show";
    // Called after a set-up that stopped halfway and closed the display, so it has to cope with
    // whatever part was created.
    free_sunrise();
    EXPECT_FALSE(sun);
    EXPECT_FALSE(bar_band);
}

// The row for neither memory passes 2 as the last argument, so that both the first attempt and the
// one in system memory fail. One refusal alone would be made good by the second attempt, as the
// test above shows.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, SunriseSetUpFailure,
    ::testing::Values(SetUpFailure{"sunrise_missing",
                                   [] { virtual_time::remove_resource(137); },
                                   {{"error", "Bild 137 im RESOURCE nicht gefunden! Error=1814"},
                                    {"DX-Error", dx_box("initgfx", 99999)}}},
                      SetUpFailure{"lettering_missing",
                                   [] { virtual_time::remove_resource(138); },
                                   {{"error", "Bild 138 im RESOURCE nicht gefunden! Error=1814"},
                                    {"DX-Error", dx_box("initgfx", 99999)}}},
                      SetUpFailure{"lettering_of_wrong_size",
                                   [] { virtual_time::set_resource(138, test::small_picture()); },
                                   {{"DX-Error", dx_box("initgfx", 99999)}}},
                      SetUpFailure{"sun_in_neither_memory",
                                   [] { virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFMEMORY, 2); },
                                   {{"DX-Error", dx_box("CreateSurface for sun on systemmemory", DDERR_OUTOFMEMORY)},
                                    {"Fehler", "no RAM\n-> in Funktion init_sunrise()"}}},
                      SetUpFailure{"sun_lock",
                                   [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                                   {{"DX-Error", dx_box("sunrise look for writeing", DDERR_SURFACEBUSY)}}},
                      SetUpFailure{"sun_lock_without_address",
                                   [] { virtual_time::lock_without_pointer(1); },
                                   {{"Fehler", "surfacep ist NULL\n-> in Funktion init_sunrise()"}}}),
    test::row_name);

TEST_F(Sunrise, FreeReleasesSunOnlyWhileTheDisplayIsOpen) {
    free_sunrise();  // nothing set up yet
    // The front and back surfaces are the two that live; the sun makes the third.
    EXPECT_EQ(virtual_time::live_surfaces(), 2);

    ASSERT_FALSE(init_sunrise());
    EXPECT_EQ(virtual_time::live_surfaces(), 3);
    free_sunrise();
    EXPECT_EQ(virtual_time::live_surfaces(), 2);
    EXPECT_FALSE(sun);
    EXPECT_FALSE(bar_band);
    // A second call after everything is released must find nothing left to do.
    free_sunrise();

    // A released display took sun with it: touching it now would use freed
    // memory, which the sanitizer build sees.
    ASSERT_FALSE(init_sunrise());
    ReleaseDirectDraw();
    free_sunrise();
    EXPECT_FALSE(sun);
    EXPECT_FALSE(bar_band);
}

// --- the bars -------------------------------------------------------------------

class Bars : public Sunrise {
protected:
    void SetUp() override {
        Sunrise::SetUp();
        ASSERT_FALSE(init_sunrise());
    }
};

// At first the width falls by one every 5 ms, from 400 at time 0 to 1 near 2000. Between 5500 and
// 6000 it grows as 1 + (t - 5500) / 10, so 5999 gives 50; between 6000 and 6500 it shrinks as 51 -
// (t - 6000) / 10, so 6499 gives 2. At exactly 6000 it is 1. The left edge is home_x minus half
// the width, rounded down: 51 gives -25.
TEST_F(Bars, WidthAndLeftFollowTheTime) {
    struct Case {
        int32_t t, width, left_of_home;
    };
    const Case cases[] = {
        {0, 400, -200}, {1000, 200, -100}, {1999, 1, 0},    {2000, 1, 0},       {5500, 1, 0},
        {5501, 1, 0},   {5510, 2, -1},     {5999, 50, -25}, {6000, 1, 0},       {6001, 51, -25},
        {6499, 2, -1},  {6500, 1, 0},      {8001, 1, 0},    {-1000, 400, -200},  // a clock that stepped back counts as
                                                                                 // the start
    };
    for (const Case& c : cases) {
        place_bars(c.t);
        // All particles share one width at a given time and differ in their homes.
        for (int i = 0; i < bar_particle_count; ++i) {
            ASSERT_EQ(bar_particles[i].width, c.width) << "t=" << c.t;
            ASSERT_EQ(bar_particles[i].left, bar_particles[i].home_x + c.left_of_home) << "t=" << c.t;
        }
    }
}

// The band by its definition: every bar adds into each column it covers.
std::vector<uint16_t> plain_band() {
    std::vector<uint16_t> band(band_size, 0);
    for (int i = 0; i < bar_particle_count; ++i) {
        const BarParticle& p = bar_particles[i];
        // Even the widest bars stay inside their row: at width 400 they reach from column 228 -
        // 200 = 28 to column 411 + 199 = 610.
        for (int x = p.left; x < p.left + p.width; ++x)
            band[p.row * bar_band_width + x] =
                static_cast<uint16_t>(band[p.row * bar_band_width + x] + p.intensity * 256 / p.width);
    }
    return band;
}

void expect_band_as_defined() {
    // The times take in the first shrinking, the sharp stretch, both halves of the later widening,
    // and a time after the end.
    for (int32_t t : {0, 1, 7, 999, 1998, 1999, 3000, 5505, 5750, 5999, 6001, 6250, 6499, 9000}) {
        place_bars(t);
        // The band is built from the left edges and widths that place_bars has just set, so the
        // two calls must stay in this order.
        smear_bars();
        std::vector<uint16_t> band(bar_band.get(), bar_band.get() + band_size);
        EXPECT_EQ(first_difference(band, plain_band()), -1) << "t=" << t;
    }
}

TEST_F(Bars, RunningSumsGiveTheBandOfPlainAdditions) {
    place_bars(0);
    // Makes sure that the comparison really begins with the widest bars, where the most of them
    // overlap.
    ASSERT_EQ(bar_particles[0].width, 400);
    expect_band_as_defined();
}

TEST_F(Sunrise, RunningSumsGiveTheBandOfPlainAdditionsWithEveryPixelLit) {
    // Every column of every row covered by many bars at once, all intensities.
    virtual_time::set_resource(
        138,
        test::Targa{184, 47, [](int x, int y) { return static_cast<uint16_t>(3 + (x * 7 + y * 3) % 29); }}.bytes());
    ASSERT_FALSE(init_sunrise());
    // The formula gives intensities from 3 to 31, all above the threshold, so each of the 184 * 47
    // = 8648 pixels becomes a particle and the array is filled to its last place.
    ASSERT_EQ(bar_particle_count, bar_particle_capacity);
    expect_band_as_defined();
}

TEST_F(Bars, FramesGoOnUntilTheTimePasses8000) {
    struct Case {
        int32_t t;
        BarsFrame result;
    };
    int flips = virtual_time::flip_count();
    // The limit itself still counts as running: 8000 gives drawn, and 8001 is the first time that
    // gives finished.
    for (Case c : {Case{0, BarsFrame::drawn}, Case{7999, BarsFrame::drawn}, Case{8000, BarsFrame::drawn},
                   Case{8001, BarsFrame::finished}, Case{60000, BarsFrame::finished}}) {
        bars_time(c.t);
        EXPECT_EQ(bars_frame(), c.result) << "t=" << c.t;
        // The expected count goes up by one in each case, so a finished frame without a flip would
        // be noticed.
        EXPECT_EQ(virtual_time::flip_count(), ++flips) << "the last frame is shown too, t=" << c.t;
    }
}

// A sharp frame in both pixel formats.
class SharpFrame : public Bars, public ::testing::WithParamInterface<bool> {
protected:
    bool format_565() const override { return GetParam(); }
};

TEST_P(SharpFrame, ShowsTheLetteringsLevelsAsGreysInTheBandAlone) {
    LockedSurface back;
    ASSERT_EQ(lock_surface(back_surface, "", back), Drawing::done);
    // With a known colour in the whole buffer, any line written outside the band shows up in the
    // comparisons further down.
    for (int y = 0; y < 480; ++y) std::fill_n(back.row(y), 640, untouched);
    back_surface->Unlock(nullptr);

    // At 3000 ms the bars are one pixel wide, so each particle puts its full intensity * 256 on
    // its own home pixel and none overlap.
    bars_time(3000);
    ASSERT_EQ(bars_frame(), BarsFrame::drawn);

    // Every lit source pixel at its home, intensity × 256; nothing else.
    auto lettering = picture(138, 184, 47);
    std::vector<uint16_t> band(band_size, 0);
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 184; ++x)
            if ((lettering[y * 184 + x] & 31) > 2) band[y * 640 + 228 + x] = (lettering[y * 184 + x] & 31) * 256;
    EXPECT_EQ(first_difference(std::vector<uint16_t>(bar_band.get(), bar_band.get() + band_size), band), -1);

    // The lettering is grey, so on screen it shows as itself in the
    // display's format.
    auto screen = virtual_time::screen();
    // Starts black, because the frame writes the whole band: pixels of level 0 to 2 have no
    // particle and must appear black, not in the colour painted before.
    std::vector<uint16_t> shown(band_size, 0);
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 184; ++x) {
            uint16_t v = lettering[y * 184 + x];
            if ((v & 31) < 3) continue;
            widen_555(&v, 1);
            shown[y * 640 + 228 + x] = v;
        }
    // The band takes the 47 screen lines from 383 to 429; the next two checks cover the 383 lines
    // above and the 50 below.
    EXPECT_EQ(first_difference(rows(screen, 383, 430), shown), -1);
    EXPECT_EQ(first_difference(rows(screen, 0, 383), std::vector<uint16_t>(383 * 640, untouched)), -1);
    EXPECT_EQ(first_difference(rows(screen, 430, 480), std::vector<uint16_t>(50 * 640, untouched)), -1);

    // The brightest and the faintest levels.
    bool brightest = false, faintest = false;
    for (int i = 0; i < bar_particle_count; ++i) {
        const BarParticle& p = bar_particles[i];
        uint16_t pixel = screen[(383 + p.row) * 640 + p.home_x];
        // Level 31 in 5-6-5 is 0xFFDF and not 0xFFFF, because green has six bits and the widened
        // level leaves the lowest at zero: 31 becomes 62. Level 3 gives 3, 6, 3, which is 0x18C3;
        // in 1-5-5-5 it is 3, 3, 3, or 0x0C63.
        if (p.intensity == 31) {
            brightest = true;
            EXPECT_EQ(pixel, GetParam() ? 0xFFDF : 0x7FFF);
        }
        if (p.intensity == 3) {
            faintest = true;
            EXPECT_EQ(pixel, GetParam() ? 0x18C3 : 0x0C63);
        }
    }
    // Without this the two comparisons in the loop could pass by not being reached.
    EXPECT_TRUE(brightest && faintest);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SharpFrame, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "565" : "1555"; });

// --- the scene -------------------------------------------------------------------

TEST_F(Bars, SceneRunsItsCourseOverTheStillPicture) {
    EXPECT_FALSE(sunrise_scene());
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(abort_flag);
    EXPECT_GT(virtual_time::now_ms(), 3000 + 8000) << "three seconds of pause, then just over eight of bars";

    // The picture on both buffers of the chain, black around it, the
    // lettering sharp in the band.
    auto sunrise = picture(137, sun_width, sun_height);
    widen_555(sunrise.data(), sun_width * sun_height);
    std::vector<uint16_t> black(50 * 640, 0);
    auto screen = virtual_time::screen();
    auto back = test::surface_pixels(back_surface, 640, 480);
    // The bar frames draw into the band alone, so the still picture must have been put on each
    // buffer of the chain beforehand. If one buffer had missed it, the picture would flicker with
    // every flip.
    for (const auto* frame : {&screen, &back}) {
        EXPECT_EQ(first_difference(rows(*frame, 0, 333), sunrise), -1);
        EXPECT_EQ(first_difference(rows(*frame, 333, 383), black), -1);
        EXPECT_EQ(first_difference(rows(*frame, 430, 480), black), -1);
    }
    place_bars(8001);
    for (int i = 0; i < bar_particle_count; ++i) {
        const BarParticle& p = bar_particles[i];
        // Blue is the low five bits of a pixel and the letters are grey, so these bits give back
        // the particle's level.
        ASSERT_EQ(screen[(383 + p.row) * 640 + p.home_x] & 31, p.intensity) << i;
    }
}

struct Interruption {
    const char* what;
    int64_t at_ms;
    bool escape;  // else the window is closed
    bool during_bars;
};

void PrintTo(const Interruption& i, std::ostream* out) { *out << i.what; }

class SceneInterrupted : public Bars, public ::testing::WithParamInterface<Interruption> {};

TEST_P(SceneInterrupted, EndsTheShow) {
    const Interruption& i = GetParam();
    if (i.escape)
        virtual_time::script_key(i.at_ms, VK_ESCAPE);
    else
        virtual_time::script_close(i.at_ms);
    EXPECT_TRUE(sunrise_scene());
    // Both ways out raise abort_flag here. What sets them apart is escape_flag for the key and the
    // destroyed window for the closing.
    EXPECT_TRUE(abort_flag);
    EXPECT_EQ(escape_flag.load(), i.escape);
    EXPECT_EQ(virtual_time::window().destroyed, !i.escape);
    EXPECT_TRUE(boxes().empty());
    if (i.during_bars) {
        EXPECT_GT(virtual_time::flip_count(), 5);
        EXPECT_LE(virtual_time::now_ms(), i.at_ms + 34) << "within two frames";
    } else {
        // Even an Escape at time 0 leaves the four still frames in place; the interruption takes
        // effect after the first bar frame.
        EXPECT_EQ(virtual_time::flip_count(), 4 + 1) << "four still frames, then one bar frame";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SceneInterrupted,
                         ::testing::Values(Interruption{"escape_at_the_start", 0, true, false},
                                           Interruption{"escape_in_the_pause", 1500, true, false},
                                           Interruption{"close_in_the_pause", 1500, false, false},
                                           Interruption{"escape_in_the_bars", 7000, true, true},
                                           Interruption{"close_in_the_bars", 7000, false, true}),
                         test::row_name);

// Then: the frames flipped before the failure.
using FrameFailure = test::Failure<int>;

class SceneFailure : public Bars, public ::testing::WithParamInterface<FrameFailure> {};

TEST_P(SceneFailure, EndsTheSceneAtOnce) {
    GetParam().arrange();
    EXPECT_TRUE(sunrise_scene());
    EXPECT_EQ(boxes(), GetParam().boxes);
    // Each frame locks the back buffer once before its flip, so a failure at lock n leaves n - 1
    // frames shown: lock 50 fails after 4 still frames and 45 bar frames, 49 in all.
    EXPECT_EQ(virtual_time::flip_count(), GetParam().then);
    EXPECT_FALSE(front_surface);
    // The full scene takes more than 11000 ms, so an earlier end shows that the rest of it was not
    // played out.
    EXPECT_LT(virtual_time::now_ms(), 3000 + 8000);
}

// Locks of the back buffer: one in each still frame (1..4), then one in
// each bar frame (5...).
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SceneFailure,
    ::testing::Values(FrameFailure{"still_lock",
                                   [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                                   {{"DX-Error", dx_box("sun lock", DDERR_SURFACEBUSY)}},
                                   0},
                      FrameFailure{"still_lock_without_address",
                                   [] { virtual_time::lock_without_pointer(3); },
                                   {{"Fehler", "surfacep ist NULL\n-> in Funktion sunrise_still()"}},
                                   2},
                      FrameFailure{"blit",
                                   [] { virtual_time::fail_call(Call::BltFast, 1, DDERR_GENERIC); },
                                   {{"DX-Error", dx_box("BLIT sunrise", DDERR_GENERIC)}},
                                   0},
                      FrameFailure{"first_bar_lock",
                                   [] { virtual_time::fail_call(Call::Lock, 5, DDERR_SURFACEBUSY); },
                                   {{"DX-Error", dx_box("balken lock", DDERR_SURFACEBUSY)}},
                                   4},
                      FrameFailure{"later_bar_lock",
                                   [] { virtual_time::fail_call(Call::Lock, 50, DDERR_SURFACEBUSY); },
                                   {{"DX-Error", dx_box("balken lock", DDERR_SURFACEBUSY)}},
                                   49},
                      FrameFailure{"bar_lock_without_address",
                                   [] { virtual_time::lock_without_pointer(5); },
                                   {{"Fehler", "surfacep ist NULL\n-> in Funktion bars_frame()"}},
                                   4}),
    test::row_name);

TEST_F(Bars, SceneWithTheDisplayGoneDrawsNothingAndStopsTheShow) {
    // The display goes after a successful set-up, so the scene meets missing surfaces from its
    // first frame. It has to return true without a box or a flip, and raise abort_flag.
    ReleaseDirectDraw();
    EXPECT_TRUE(sunrise_scene());
    EXPECT_TRUE(abort_flag);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(virtual_time::flip_count(), 0);
}

}  // namespace
