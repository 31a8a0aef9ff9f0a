// The software DirectDraw: flipping, blits, keys, locks, loss and lifetimes.
#include "standin/ddraw_soft.h"
#include "standin/stretch.h"
#include "support.h"

namespace {

using virtual_time::Call;

// Each test starts on a display already set up: the base fixture's SetUp runs first, then
// InitDirectDraw on the test's window fills the globals front_surface, back_surface, ddraw and
// ddraw2 that the tests use directly. If that fails, the ASSERT ends SetUp and the test body is
// not run.
class SoftDirectDraw : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    }
    // Tests may drop the returned pointer without releasing it, since surfaces go with the
    // DirectDraw object that made them.
    LPDIRECTDRAWSURFACE surface(int w, int h) { return test::offscreen_surface(w, h); }
    // Fills a surface with f(x, y).
    template <class F>
    void fill(LPDIRECTDRAWSURFACE s, F f) {
        // The size comes from the surface's own description, and each row is reached through
        // locked.row, because rows can be further apart than their width. Values are cut to 16
        // bits, so a pattern may run past 65535 if the expected value is cut the same way. A
        // failed ASSERT leaves only fill, not the test that called it.
        LockedSurface locked;
        ASSERT_EQ(lock_surface(s, "fill", locked), Drawing::done);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        s->GetSurfaceDesc(&desc);
        for (int y = 0; y < int(desc.dwHeight); ++y)
            for (int x = 0; x < int(desc.dwWidth); ++x) locked.row(y)[x] = uint16_t(f(x, y));
        s->Unlock(nullptr);
    }
    // Locks and unlocks around the one read, so the surface is free again for the next blit or
    // flip. The surface must be neither lost nor locked when this is called.
    uint16_t at(LPDIRECTDRAWSURFACE s, int x, int y) {
        LockedSurface locked;
        lock_surface(s, "read", locked);
        uint16_t p = locked.row(y)[x];
        s->Unlock(nullptr);
        return p;
    }
};

// Puts the processor's own stretch back after a test that chose another.
struct StretchVersionGuard {
    // As a destructor this also runs when an ASSERT leaves the test early, so a chosen version
    // does not carry over into later tests.
    ~StretchVersionGuard() { platform::use_stretch_version(platform::stretch_versions().front()); }
};

// The chain has two buffers that change places: after the first flip 0x1111 is on screen, and
// after the second it is back in back_surface, under the same pointer. Nothing is copied from the
// new frame to the back buffer.
TEST_F(SoftDirectDraw, FlipShowsTheBackBufferAndHandsBackTheOldFrame) {
    fill(back_surface, [](int, int) { return 0x1111; });
    ASSERT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(virtual_time::screen_pixel(320, 240), 0x1111);
    fill(back_surface, [](int, int) { return 0x2222; });
    ASSERT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(virtual_time::screen_pixel(0, 479), 0x2222);
    EXPECT_EQ(at(back_surface, 5, 5), 0x1111) << "the back buffer holds the frame that was on screen";
    EXPECT_EQ(virtual_time::flip_count(), 2);
}

// The times fit a 60 Hz refresh cut down to whole milliseconds: 1000 + 16.67 gives 1016 and 1000 +
// 33.33 gives 1033. A flip at 1000 therefore waits a whole period. Only the front of the chain can
// be flipped, so the back buffer refuses.
TEST_F(SoftDirectDraw, FlipWaitsForTheNextRefresh) {
    virtual_time::set_time_ms(1000);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(virtual_time::now_ms(), 1016);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(virtual_time::now_ms(), 1033);
    EXPECT_EQ(back_surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

// The pixel is read after the surfaces are released, so the screen must keep its picture apart
// from their lifetime. Each pixel holds its own column, hence 300 at x = 300.
TEST_F(SoftDirectDraw, LastFrameStaysOnScreenAfterRelease) {
    fill(back_surface, [](int x, int) { return x; });
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    ReleaseDirectDraw();
    EXPECT_EQ(virtual_time::screen_pixel(300, 10), 300);
}

// Rows double exactly while columns go by 300/640, so x = 1 and 2 both take source column 0 and x
// = 3 takes column 1 (900 / 640). The last pixel takes row 239, column 299: 239 * 300 + 299 =
// 71999, which is 6463 in 16 bits, on both sides of the comparison.
TEST_F(SoftDirectDraw, StretchIsNearestNeighbour) {
    LPDIRECTDRAWSURFACE frame = surface(300, 240);
    fill(frame, [](int x, int y) { return y * 300 + x; });
    RECT to{0, 0, 640, 480}, from{0, 0, 300, 240};
    ASSERT_EQ(back_surface->Blt(&to, frame, &from, DDBLT_WAIT, nullptr), DD_OK);
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {1, 1}, {2, 2}, {3, 3}, {320, 240}, {637, 100}})
        EXPECT_EQ(at(back_surface, x, y), uint16_t((y / 2) * 300 + x * 300 / 640)) << x << "," << y;
}

// Every version of the stretch this processor runs gives, for enlarging,
// shrinking, equal and odd sizes, and rectangles away from the corners,
// exactly the pixels of the per-pixel definition, and nothing outside the
// destination rectangle changes.
TEST_F(SoftDirectDraw, StretchOfEverySizePairIsThePerPixelDefinition) {
    // The source surface has its full size apart from the rectangle read, so that a case can read
    // a part that starts away from the corner.
    struct Case {
        int source_width, source_height;
        RECT from, to;
    };
    const Case cases[] = {
        {300, 240, {0, 0, 300, 240}, {0, 0, 640, 480}},    // the zoomer
        {160, 120, {0, 0, 160, 120}, {0, 0, 640, 480}},    // the title
        {640, 480, {0, 0, 640, 480}, {0, 0, 300, 240}},    // shrinking
        {640, 480, {0, 0, 640, 480}, {0, 0, 41, 37}},      // far apart
        {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},    // equal
        {1, 1, {0, 0, 1, 1}, {0, 0, 640, 480}},            // one pixel everywhere
        {17, 3, {0, 0, 17, 3}, {5, 7, 38, 14}},            // odd sizes, away from the corner
        {640, 1, {0, 0, 640, 1}, {0, 0, 1, 480}},          // a row to a column
        {33, 9, {0, 0, 33, 9}, {1, 1, 32, 11}},            // barely shrinking
        {300, 240, {13, 17, 300, 240}, {3, 5, 639, 479}},  // windows at the source's right edge
        {300, 240, {250, 0, 300, 2}, {600, 0, 640, 480}},  // a narrow strip
        {100, 100, {0, 0, 100, 100}, {0, 0, 101, 99}},     // one column more, one row less
        {64, 2, {0, 0, 64, 2}, {0, 0, 63, 3}},             // runs that just fit
    };
    // Declared before the loop, so the usual version returns however the test ends.
    StretchVersionGuard guard;
    constexpr uint16_t untouched = 0xBEEF;
    for (const auto& version : platform::stretch_versions()) {
        platform::use_stretch_version(version);
        for (const Case& c : cases) {
            LPDIRECTDRAWSURFACE source = surface(c.source_width, c.source_height);
            // Neighbouring columns differ by 7 and neighbouring rows by 131, so a source position
            // that is off by one column or row gives another value.
            auto source_pixel = [](int x, int y) { return uint16_t(x * 7 + y * 131 + 1); };
            fill(source, source_pixel);
            fill(back_surface, [](int, int) { return untouched; });
            // Copies, because Blt takes pointers to rectangles that are not const and the cases
            // are.
            RECT to = c.to, from = c.from;
            ASSERT_EQ(back_surface->Blt(&to, source, &from, DDBLT_WAIT, nullptr), DD_OK);
            auto screen = test::surface_pixels(back_surface, 640, 480);
            int w = to.right - to.left, h = to.bottom - to.top;
            int sw = from.right - from.left, sh = from.bottom - from.top;
            // At most five wrong pixels are reported for each case, so one broken version does not
            // bury the log under a whole screen of failures.
            int wrong = 0;
            for (int y = 0; y < 480 && wrong < 5; ++y)
                for (int x = 0; x < 640 && wrong < 5; ++x) {
                    bool inside = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                    // The definition rounds down, counted from each rectangle's own corner. For
                    // the source 13..300 (287 wide) drawn to 3..639 (636 wide), the last column x
                    // = 638 gives 635 * 287 / 636 = 286, and 13 + 286 = 299 is the source's last
                    // column.
                    uint16_t expected = inside ? source_pixel(from.left + int(int64_t{x - to.left} * sw / w),
                                                              from.top + int(int64_t{y - to.top} * sh / h))
                                               : untouched;
                    if (screen[y * 640 + x] != expected) {
                        ++wrong;
                        ADD_FAILURE() << version.name << ": " << c.source_width << "x" << c.source_height << " to " << w
                                      << "x" << h << ", pixel " << x << "," << y;
                    }
                }
            // Released here rather than left to the end of the test, as every version makes a new
            // source for each case.
            source->Release();
        }
    }
}

// Blt does not clip: one column too many on either side, 641 of 640 or 11 of 10, refuses the whole
// call. A rectangle with no width (left and right both 5) is an error too, not a copy of nothing.
// A null source rectangle means the whole source.
TEST_F(SoftDirectDraw, BltRefusesRectanglesOutsideEitherSurface) {
    LPDIRECTDRAWSURFACE small = surface(10, 10);
    RECT outside{0, 0, 641, 480}, inside{0, 0, 10, 10}, empty{5, 5, 5, 9};
    EXPECT_EQ(back_surface->Blt(&outside, small, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    RECT too_big{0, 0, 11, 10};
    EXPECT_EQ(back_surface->Blt(&inside, small, &too_big, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->Blt(&empty, small, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(SoftDirectDraw, BltFastCopiesWithOrWithoutTheKeyAndRefusesOverhangs) {
    LPDIRECTDRAWSURFACE glyphs = surface(4, 2);
    // Each row reads 0x0100, key, 0x0102, key: even columns are opaque and odd ones hold the key
    // colour.
    fill(glyphs, [](int x, int) { return x % 2 ? 0xF81F : 0x0100 + x; });
    DDCOLORKEY key{0xF81F, 0xF81F};
    glyphs->SetColorKey(DDCKEY_SRCBLT, &key);
    fill(back_surface, [](int, int) { return 0x7777; });

    // Source columns 2 and 3 land on x = 10 and 11, so 10 gets 0x0102 and 11, a key pixel, keeps
    // the background.
    RECT right_half{2, 0, 4, 2};
    EXPECT_EQ(back_surface->BltFast(10, 20, glyphs, &right_half, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(at(back_surface, 10, 20), 0x0102);
    EXPECT_EQ(at(back_surface, 11, 21), 0x7777) << "key colour left out";
    EXPECT_EQ(at(back_surface, 12, 20), 0x7777) << "nothing beyond the source rectangle";

    EXPECT_EQ(back_surface->BltFast(100, 100, glyphs, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(at(back_surface, 101, 100), 0xF81F) << "without the flag every pixel is copied";

    // The glyphs are 4 by 2, so 637 + 4 = 641 and 479 + 2 = 481 each pass the edge by one, while
    // 636 + 4 and 478 + 2 end exactly on it. The position is unsigned: a -1 arrives as a huge
    // number and must be refused, not wrapped round to the left edge.
    EXPECT_EQ(back_surface->BltFast(637, 0, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(0, 479, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(DWORD(-1), 0, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(636, 478, glyphs, nullptr, DDBLTFAST_WAIT), DD_OK) << "flush with the corner";
}

// Rectangles that cut through runs of opaque pixels, begin or end inside
// them, or hold none, as the counter's glyphs cut a strip of glyphs.
TEST_F(SoftDirectDraw, KeyedCopyOfAnyRectangleLeavesOutExactlyTheKeyPixels) {
    constexpr uint16_t key_pixel = 0xF81F, untouched = 0x7777;
    LPDIRECTDRAWSURFACE strip = surface(37, 5);
    // Row 0 goes key, opaque, opaque, key, opaque, opaque, key and repeats every 7 pixels; other
    // rows are shifted. Opaque values run from 0x0100 to 0x01B8, so none can be mistaken for the
    // key or for the background.
    auto strip_pixel = [](int x, int y) { return (x * 5 + y * 3) % 7 < 3 ? key_pixel : uint16_t(0x0100 + y * 37 + x); };
    fill(strip, strip_pixel);
    DDCOLORKEY key{key_pixel, key_pixel};
    strip->SetColorKey(DDCKEY_SRCBLT, &key);
    // The rectangle 1,1 to 2,2 is a single key pixel ((5 + 3) % 7 = 1), so its copy must change
    // nothing.
    const RECT rects[] = {{0, 0, 37, 5}, {1, 1, 2, 2}, {3, 0, 11, 5}, {30, 2, 37, 4}, {8, 4, 16, 5}, {5, 0, 6, 5}};
    for (RECT r : rects) {
        fill(back_surface, [](int, int) { return untouched; });
        ASSERT_EQ(back_surface->BltFast(100, 200, strip, &r, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
        auto screen = test::surface_pixels(back_surface, 640, 480);
        // The widest copy covers 100..136 by 200..204, so this window also checks a margin on
        // every side for stray writes.
        for (int y = 195; y < 210; ++y)
            for (int x = 95; x < 145; ++x) {
                // Goes back from the screen to the strip. The result may lie outside the strip, so
                // inside is tested before strip_pixel is asked.
                int sx = x - 100 + r.left, sy = y - 200 + r.top;
                bool inside = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
                uint16_t expected = inside && strip_pixel(sx, sy) != key_pixel ? strip_pixel(sx, sy) : untouched;
                ASSERT_EQ(screen[y * 640 + x], expected)
                    << "rectangle " << r.left << "," << r.top << " pixel " << x << "," << y;
            }
    }
}

TEST_F(SoftDirectDraw, KeyedCopyFollowsNewPixelsAfterALock) {
    LPDIRECTDRAWSURFACE overlay = surface(640, 480);
    fill(overlay, [](int, int) { return 0xF81F; });
    set_colour_key(overlay);
    // Sets the key outright, so the test does not depend on the colour set_colour_key picked.
    DDCOLORKEY key{0xF81F, 0xF81F};
    overlay->SetColorKey(DDCKEY_SRCBLT, &key);
    fill(back_surface, [](int, int) { return 1; });
    // This copy runs while every pixel is the key, so anything a surface remembers about its
    // opaque pixels would say there are none. If that outlived the next fill's lock, pixel 50
    // would still be 1 below.
    back_surface->BltFast(0, 0, overlay, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    EXPECT_EQ(at(back_surface, 50, 50), 1);
    fill(overlay, [](int x, int) { return x < 100 ? 0x0042 : 0xF81F; });
    back_surface->BltFast(0, 0, overlay, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    EXPECT_EQ(at(back_surface, 50, 50), 0x0042);
    EXPECT_EQ(at(back_surface, 100, 50), 1);
}

// Loss is met by Lock, BltFast and Flip alike, whether the lost surface is the source or the
// target.
TEST_F(SoftDirectDraw, LostSurfacesRefuseWorkUntilRestored) {
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    virtual_time::lose_surfaces();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    // This brings back the flipping chain, as the next Flip shows; the off-screen surface still
    // needs its own Restore.
    look_at_display();
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
}

// A restored surface holds the pattern that stands for undefined memory.
bool shows_restored_pattern(const std::vector<uint16_t>& pixels, int width) {
    // The index is split into column and row by the width, so pixels must be packed rows with no
    // padding. The final true asks for the 5-6-5 form of the pattern, so the display must be in
    // that format.
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != virtual_time::restored_pixel(int(i % width), int(i / width), true)) return false;
    return true;
}

TEST_F(SoftDirectDraw, TheChainIsRestoredThroughThePrimaryOnly) {
    LPDIRECTDRAWSURFACE offscreen = surface(24, 16);
    fill(back_surface, [](int, int) { return 0x1234; });
    fill(offscreen, [](int, int) { return 0x4321; });
    virtual_time::lose_surfaces();

    // The refusal must also leave the back buffer lost, which the next line checks.
    EXPECT_EQ(back_surface->Restore(), DDERR_IMPLICITLYCREATED) << "made by the chain, not by the program";
    EXPECT_EQ(back_surface->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(front_surface->IsLost(), DDERR_SURFACELOST);

    // One call on the primary clears the loss of both buffers and replaces the contents of both.
    EXPECT_EQ(front_surface->Restore(), DD_OK);
    EXPECT_EQ(front_surface->IsLost(), DD_OK);
    EXPECT_EQ(back_surface->IsLost(), DD_OK) << "the back buffer comes back with its primary";
    EXPECT_TRUE(shows_restored_pattern(virtual_time::screen(), 640));
    EXPECT_TRUE(shows_restored_pattern(test::surface_pixels(back_surface, 640, 480), 640))
        << "the frame drawn before is gone";
    EXPECT_EQ(back_surface->Restore(), DDERR_IMPLICITLYCREATED);

    EXPECT_EQ(offscreen->IsLost(), DDERR_SURFACELOST) << "each other surface is restored by itself";
    EXPECT_EQ(offscreen->Restore(), DD_OK);
    EXPECT_TRUE(shows_restored_pattern(test::surface_pixels(offscreen, 24, 16), 24));
    // Restoring what is not lost changes nothing.
    fill(offscreen, [](int, int) { return 0x4321; });
    EXPECT_EQ(offscreen->Restore(), DD_OK);
    EXPECT_EQ(at(offscreen, 23, 15), 0x4321);
}

TEST_F(SoftDirectDraw, TheRestoredPatternIsPlainToSeeInEitherFormat) {
    // Yellow and blue 8×8 squares: neither the key colour nor black, in the
    // display's own format.
    for (bool is565 : {true, false}) {
        // Yellow is full red and green: 0xF800 + 0x07E0 = 0xFFE0 in 5-6-5, 0x7C00 + 0x03E0 =
        // 0x7FE0 in 5-5-5. Blue is the low five bits in both. The points at 7, 8 and their pairs
        // pin the edges of the squares: a step along one axis changes the colour, a diagonal step
        // does not.
        uint16_t yellow = virtual_time::restored_pixel(0, 0, is565), blue = virtual_time::restored_pixel(8, 0, is565);
        EXPECT_EQ(yellow, is565 ? 0xFFE0 : 0x7FE0);
        EXPECT_EQ(blue, 0x001F);
        EXPECT_EQ(virtual_time::restored_pixel(7, 7, is565), yellow);
        EXPECT_EQ(virtual_time::restored_pixel(8, 8, is565), yellow);
        EXPECT_EQ(virtual_time::restored_pixel(0, 8, is565), blue);
    }
}

// A restore that wrote whole pitches instead of 640 pixels a row would overwrite the 0xA5 bytes
// behind each row.
TEST_F(SoftDirectDraw, RestoringTheChainLeavesEachRowsPaddingAlone) {
    virtual_time::lose_surfaces();
    ASSERT_EQ(front_surface->Restore(), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    auto* bytes = static_cast<unsigned char*>(desc.lpSurface);
    int padding = desc.lPitch - 640 * 2;
    // Without padding the loop below would check nothing and pass, so the test insists on some.
    ASSERT_GT(padding, 0);
    for (int y : {0, 1, 479})
        for (int i = 0; i < padding; ++i) ASSERT_EQ(bytes[y * desc.lPitch + 640 * 2 + i], 0xA5) << y << " " << i;
    back_surface->Unlock(nullptr);
}

TEST_F(SoftDirectDraw, AFailureBoxComesAfterTheWindowHasGivenWay) {
    // Leaving the display, as leaving the exclusive mode does, gives the
    // desktop back before the box is shown, so the box is never behind the
    // full-screen window.
    EXPECT_TRUE(virtual_time::window().full_screen);
    // Both ways of reporting a failure are tried, and each shows one box. Both return here, so the
    // boxes can be looked at afterwards.
    report_dx_error("BLIT frak", DDERR_GENERIC);
    fatal_error("visual_load", "no RAM for frakscr");
    ASSERT_EQ(virtual_time::message_boxes().size(), 2u);
    for (const auto& box : virtual_time::message_boxes()) EXPECT_FALSE(box.over_full_screen) << box.caption;
    EXPECT_FALSE(virtual_time::window().full_screen);
}

TEST_F(SoftDirectDraw, LockedSurfacesAreBusy) {
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // A lock is not counted: a second one is refused, and one Unlock is enough to end the first.
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // Tried once the surface is unlocked, so that the wrong structure size is the only reason left
    // to refuse.
    desc.dwSize = 12;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SoftDirectDraw, ReferenceCountsAndLifetimes) {
    // The front and back buffers made by the fixture are the two.
    EXPECT_EQ(virtual_time::live_surfaces(), 2);
    back_surface->AddRef();
    // AddRef makes three references and Release reports the two that are left.
    EXPECT_EQ(back_surface->Release(), 2u) << "one from GetAttachedSurface, one from the chain";
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(virtual_time::live_surfaces(), 2);
    // Left unreleased on purpose: it is the one surface still counted until the DirectDraw object
    // itself goes.
    surface(8, 8);
    // Takes both buffers away, three surfaces down to one, although the reference from
    // GetAttachedSurface was never released.
    front_surface->Release();
    front_surface = nullptr;
    EXPECT_EQ(virtual_time::live_surfaces(), 1) << "the back buffer goes with the primary surface";
    // ddraw still holds the shared object, so giving up this interface destroys nothing.
    ddraw2->Release();
    ddraw2 = nullptr;
    EXPECT_EQ(virtual_time::live_surfaces(), 1) << "one object, two interfaces";
    ddraw->Release();
    ddraw = nullptr;
    EXPECT_EQ(virtual_time::live_surfaces(), 0) << "surfaces go with the object that made them";
}

// The fixture already has a primary surface, so a second is refused. The two modes differ from 640
// by 480 at 16 bits in one respect each, first the size, then the depth.
TEST_F(SoftDirectDraw, OnlyOnePrimarySurfaceAndOnlyTheDisplaysMode) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE s;
    EXPECT_EQ(ddraw->CreateSurface(&desc, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(ddraw2->SetDisplayMode(800, 600, 16, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(ddraw2->SetDisplayMode(640, 480, 32, 0, 0), DDERR_INVALIDMODE);
}

TEST_F(SoftDirectDraw, FailuresHitTheNthCallCountedFromNow) {
    LPDIRECTDRAWSURFACE s = surface(2, 2);
    // Starting with the second call from here, two calls in a row fail with the given error, so
    // the four copies go well, busy, busy, well. The last one shows that the failure ends by
    // itself.
    virtual_time::fail_call(Call::BltFast, 2, DDERR_SURFACEBUSY, 2);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DD_OK);
}

}  // namespace
