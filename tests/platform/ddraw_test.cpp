// The software DirectDraw: flipping, blits, keys, locks, loss and lifetimes.
#include "platform/ddraw_soft.h"
#include "support.h"

namespace {

using headless::Call;

// Each test starts from a fresh state with DirectDraw initialised on a new window, and works on
// the program's own globals ddraw, ddraw2, front_surface and back_surface.
class SoftDirectDraw : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // global surfaces without checking them.
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    }
    // Makes an offscreen surface that starts with one reference. The tests mostly do not release
    // it, because releasing the DirectDraw object frees its surfaces, as
    // ReferenceCountsAndLifetimes shows.
    LPDIRECTDRAWSURFACE surface(int w, int h) {
        LPDIRECTDRAWSURFACE s = nullptr;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        EXPECT_EQ(ddraw->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }
    // Fills a surface with f(x, y).
    template <class F>
    void fill(LPDIRECTDRAWSURFACE s, F f) {
        LockedSurface locked;
        // lock_surface returns false on success. The ASSERT leaves only this helper, not the test
        // that called it.
        ASSERT_FALSE(lock_surface(s, "fill", locked));
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        // Asking the surface for its size lets one helper fill both the 640×480 back buffer and
        // tiny surfaces.
        s->GetSurfaceDesc(&desc);
        for (int y = 0; y < int(desc.dwHeight); ++y)
            for (int x = 0; x < int(desc.dwWidth); ++x) locked.row(y)[x] = uint16_t(f(x, y));
        // A surface left locked would refuse the blits that follow with DDERR_SURFACEBUSY.
        s->Unlock(nullptr);
    }
    // Locks and unlocks for each pixel, so the surface must be unlocked when this is called. The
    // value is copied out before the lock is given back.
    uint16_t at(LPDIRECTDRAWSURFACE s, int x, int y) {
        LockedSurface locked;
        lock_surface(s, "read", locked);
        uint16_t p = locked.row(y)[x];
        s->Unlock(nullptr);
        return p;
    }
};

TEST_F(SoftDirectDraw, FlipShowsTheBackBufferAndHandsBackTheOldFrame) {
    fill(back_surface, [](int, int) { return 0x1111; });
    ASSERT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(headless::screen_pixel(320, 240), 0x1111);
    // back_surface is still the same pointer after the flip; what changed places are the pixels.
    // That is why the second flip brings 0x1111 back here.
    fill(back_surface, [](int, int) { return 0x2222; });
    ASSERT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(headless::screen_pixel(0, 479), 0x2222);
    EXPECT_EQ(at(back_surface, 5, 5), 0x1111) << "the back buffer holds the frame that was on screen";
    EXPECT_EQ(headless::flip_count(), 2);
}

TEST_F(SoftDirectDraw, FlipWaitsForTheNextRefresh) {
    headless::set_time_ms(1000);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    // The times fit 60 refreshes per second: refresh 60 falls on 1000 ms, the next on 1016.67 and
    // then 1033.33, cut to whole milliseconds. A flip exactly on a refresh still waits for the
    // following one.
    EXPECT_EQ(headless::now_ms(), 1016);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(headless::now_ms(), 1033);
    EXPECT_EQ(back_surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

TEST_F(SoftDirectDraw, LastFrameStaysOnScreenAfterRelease) {
    // Each pixel holds its own column number, so column 300 must read 300 afterwards.
    fill(back_surface, [](int x, int) { return x; });
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    ReleaseDirectDraw();
    EXPECT_EQ(headless::screen_pixel(300, 10), 300);
}

TEST_F(SoftDirectDraw, StretchIsNearestNeighbour) {
    LPDIRECTDRAWSURFACE frame = surface(300, 240);
    // Gives neighbouring pixels different values, so a wrong source position shows up. Values past
    // 65535 wrap, and the expected value below is cut to 16 bits in the same way.
    fill(frame, [](int x, int y) { return y * 300 + x; });
    RECT to{0, 0, 640, 480}, from{0, 0, 300, 240};
    ASSERT_EQ(back_surface->Blt(&to, frame, &from, DDBLT_WAIT, nullptr), DD_OK);
    // For (320, 240) the source is row 120, column 150, value 36150. The far corner (639, 479)
    // takes row 239, column 299: 71999, which wraps to 6463.
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {1, 1}, {2, 2}, {3, 3}, {320, 240}, {637, 100}})
        EXPECT_EQ(at(back_surface, x, y), uint16_t((y / 2) * 300 + x * 300 / 640)) << x << "," << y;
}

TEST_F(SoftDirectDraw, BltRefusesRectanglesOutsideEitherSurface) {
    LPDIRECTDRAWSURFACE small = surface(10, 10);
    // One column too wide for the screen, a rectangle that fits, and one of zero width. The empty
    // one is refused as well, not treated as nothing to do.
    RECT outside{0, 0, 641, 480}, inside{0, 0, 10, 10}, empty{5, 5, 5, 9};
    EXPECT_EQ(back_surface->Blt(&outside, small, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    RECT too_big{0, 0, 11, 10};
    EXPECT_EQ(back_surface->Blt(&inside, small, &too_big, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->Blt(&empty, small, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(SoftDirectDraw, BltFastCopiesWithOrWithoutTheKeyAndRefusesOverhangs) {
    LPDIRECTDRAWSURFACE glyphs = surface(4, 2);
    // Columns 0 to 3 hold 0x0100, the key, 0x0102 and the key.
    fill(glyphs, [](int x, int) { return x % 2 ? 0xF81F : 0x0100 + x; });
    DDCOLORKEY key{0xF81F, 0xF81F};
    glyphs->SetColorKey(DDCKEY_SRCBLT, &key);
    fill(back_surface, [](int, int) { return 0x7777; });

    // Columns 2 and 3 land at x 10 and 11, so 0x0102 appears at x 10 and the key falls on x 11.
    RECT right_half{2, 0, 4, 2};
    EXPECT_EQ(back_surface->BltFast(10, 20, glyphs, &right_half, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(at(back_surface, 10, 20), 0x0102);
    EXPECT_EQ(at(back_surface, 11, 21), 0x7777) << "key colour left out";
    EXPECT_EQ(at(back_surface, 12, 20), 0x7777) << "nothing beyond the source rectangle";

    EXPECT_EQ(back_surface->BltFast(100, 100, glyphs, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(at(back_surface, 101, 100), 0xF81F) << "without the flag every pixel is copied";

    // Overhangs are refused, not clipped: 637 + 4 is one past 640, and 479 + 2 is one past 480. A
    // position of -1 arrives as a huge unsigned number and is refused too. 636 + 4 and 478 + 2
    // just fit.
    EXPECT_EQ(back_surface->BltFast(637, 0, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(0, 479, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(DWORD(-1), 0, glyphs, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(back_surface->BltFast(636, 478, glyphs, nullptr, DDBLTFAST_WAIT), DD_OK) << "flush with the corner";
}

TEST_F(SoftDirectDraw, KeyedCopyFollowsNewPixelsAfterALock) {
    LPDIRECTDRAWSURFACE overlay = surface(640, 480);
    fill(overlay, [](int, int) { return 0xF81F; });
    set_colour_key(overlay);
    DDCOLORKEY key{0xF81F, 0xF81F};
    // Comes after set_colour_key, so this key is the one in force for the copies below.
    overlay->SetColorKey(DDCKEY_SRCBLT, &key);
    fill(back_surface, [](int, int) { return 1; });
    back_surface->BltFast(0, 0, overlay, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    EXPECT_EQ(at(back_surface, 50, 50), 1);
    // The overlay has already been copied once with its key. Anything remembered about where its
    // key pixels lie must be renewed after this lock, or the next copy would still leave out
    // columns 0 to 99.
    fill(overlay, [](int x, int) { return x < 100 ? 0x0042 : 0xF81F; });
    back_surface->BltFast(0, 0, overlay, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    EXPECT_EQ(at(back_surface, 50, 50), 0x0042);
    // Column 100 is the first one still in the key colour, so the 1 from the back buffer stays.
    EXPECT_EQ(at(back_surface, 100, 50), 1);
}

TEST_F(SoftDirectDraw, LostSurfacesRefuseWorkUntilRestored) {
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    headless::lose_surfaces();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    // Brings back the flipping surfaces, so Flip works again. The test's own surface is restored
    // by its own call before it is locked.
    restore_lost_surfaces();
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
}

TEST_F(SoftDirectDraw, LockedSurfacesAreBusy) {
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // The surface is unlocked by now, so the refusal comes from the wrong structure size and not
    // from a lock still held.
    desc.dwSize = 12;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SoftDirectDraw, ReferenceCountsAndLifetimes) {
    // The front and back surface made during initialisation.
    EXPECT_EQ(headless::live_surfaces(), 2);
    back_surface->AddRef();
    EXPECT_EQ(back_surface->Release(), 2u) << "one from GetAttachedSurface, one from the chain";
    LPDIRECTDRAWSURFACE s = surface(8, 8);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(headless::live_surfaces(), 2);
    // The pointer is dropped on purpose: this surface stays alive until the DirectDraw object
    // goes, and accounts for the 1 in the next two counts.
    surface(8, 8);
    front_surface->Release();
    front_surface = nullptr;
    EXPECT_EQ(headless::live_surfaces(), 1) << "the back buffer goes with the primary surface";
    // ddraw still holds a reference to the same object, so giving up this interface frees nothing
    // yet.
    ddraw2->Release();
    ddraw2 = nullptr;
    EXPECT_EQ(headless::live_surfaces(), 1) << "one object, two interfaces";
    ddraw->Release();
    ddraw = nullptr;
    EXPECT_EQ(headless::live_surfaces(), 0) << "surfaces go with the object that made them";
}

TEST_F(SoftDirectDraw, OnlyOnePrimarySurfaceAndOnlyTheDisplaysMode) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE s;
    // Initialisation has already made the primary surface, so a second one is refused.
    EXPECT_EQ(ddraw->CreateSurface(&desc, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // The first mode differs from the display in size, the second only in colour depth.
    EXPECT_EQ(ddraw2->SetDisplayMode(800, 600, 16, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(ddraw2->SetDisplayMode(640, 480, 32, 0, 0), DDERR_INVALIDMODE);
}

TEST_F(SoftDirectDraw, FailuresHitTheNthCallCountedFromNow) {
    LPDIRECTDRAWSURFACE s = surface(2, 2);
    // The failure starts with the second BltFast from here and lasts for two calls, so calls 2 and
    // 3 fail while 1 and 4 succeed.
    headless::fail_call(Call::BltFast, 2, DDERR_SURFACEBUSY, 2);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(back_surface->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DD_OK);
}

}  // namespace
