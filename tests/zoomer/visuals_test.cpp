// The zoomer's set-up: its surfaces, every way it can fail, and the palettes.
#include "display/errors.h"
#include "display/pictures.h"
#include "support.h"
#include "zoomer/visuals.h"

namespace {

using test::boxes;
using test::dx_box;
using virtual_time::Call;

// Opens the display but leaves visual_load() to each test, so that a test can first arrange a
// failure. The assertion in SetUp keeps a test body from running without a display.
class VisualLoad : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    }
};

TEST_F(VisualLoad, MakesFourSurfacesWithKeysOnThePictures) {
    EXPECT_FALSE(visual_load());
    EXPECT_TRUE(boxes().empty());
    // Six are the four surfaces made by visual_load() plus the front and back buffers of the
    // display.
    EXPECT_EQ(virtual_time::live_surfaces(), 6);
    // The overlay's transparent middle lets the back buffer through.
    LockedSurface back;
    ASSERT_EQ(lock_surface(back_surface, "", back), Drawing::done);
    // The mark goes in before the overlay is copied over it. It can reach the screen only if the
    // overlay has the key colour at this pixel, because a keyed copy skips such pixels.
    back.row(240)[320] = 0x1234;
    // The lock has to end before the copy, as DirectDraw does not blit to a locked surface.
    back_surface->Unlock(nullptr);
    ASSERT_EQ(back_surface->BltFast(0, 0, himem, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(virtual_time::screen_pixel(320, 240), 0x1234);
    EXPECT_NE(virtual_time::screen_pixel(2, 2), 0x1234) << "the frame itself is opaque";
    DDSURFACEDESC desc{};
    // DirectDraw checks dwSize to know the structure it is given, so it is set before the call.
    desc.dwSize = sizeof desc;
    frakscr->GetSurfaceDesc(&desc);
    // Width and height are packed into one number, 300240, so that one comparison covers both.
    EXPECT_EQ(desc.dwWidth * 1000 + desc.dwHeight, 300u * 1000 + 240);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}

// Every picture lands in its surface in the display's format: in 5-6-5 red
// and green move up a bit, and the key colour becomes the 5-6-5 magenta.
TEST(VisualLoadFormats, PicturesAreWidenedForTheDisplay) {
    struct Picture {
        int id, width, height;
        LPDIRECTDRAWSURFACE* surface;
    };
    const Picture pictures[] = {{131, 256, 160, &font}, {139, 640, 480, &himem}, {145, 88, 8, &anzeige}};
    // Every third column holds 0x7C1F, the magenta of 1-5-5-5; the others get a pattern that
    // varies with x and y, so that shifted or swapped rows and columns show up as wrong pixels.
    auto colour = [](int x, int y) { return uint16_t(x % 3 == 0 ? 0x7C1F : (x * 37 + y * 11) & 0x7FFF); };
    for (bool is565 : {true, false}) {
        SCOPED_TRACE(is565 ? "5-6-5" : "1-5-5-5");
        // Each round opens the display anew. The pixel format and the pictures must be in place
        // before that, since the surfaces are filled for the format found.
        test::reset_program();
        virtual_time::set_pixel_format_565(is565);
        for (const Picture& p : pictures)
            virtual_time::set_resource(p.id, test::Targa{p.width, p.height, colour}.bytes());
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
        for (const Picture& p : pictures) {
            LockedSurface locked;
            ASSERT_EQ(lock_surface(*p.surface, "", locked), Drawing::done);
            // Wrong pixels are counted and reported once per picture; the overlay alone has 307200
            // of them to compare.
            int wrong = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    uint16_t v = colour(x, y);
                    // Red and green move up one bit, blue stays, and the new lowest green bit is
                    // 0. The key 0x7C1F splits into 0x7C00 and 0x1F and becomes 0xF800 | 0x1F =
                    // 0xF81F.
                    uint16_t expected = is565 ? uint16_t((v & 0xFFE0) << 1 | (v & 0x1F)) : v;
                    wrong += locked.row(y)[x] != expected;
                }
            (*p.surface)->Unlock(nullptr);
            EXPECT_EQ(wrong, 0) << "picture " << p.id;
        }
        EXPECT_EQ(key_colour, is565 ? 0xF81F : 0x7C1F);
    }
    // This test has no fixture to clean up after it, so it puts the program back itself.
    test::reset_program();
}

class VisualLoadFailure : public VisualLoad, public ::testing::WithParamInterface<test::Failure<>> {};

TEST_P(VisualLoadFailure, StopsWithItsReport) {
    // The failure is arranged after SetUp has opened the display, so it strikes inside
    // visual_load() and not in the opening.
    GetParam().arrange();
    EXPECT_TRUE(visual_load());
    // The whole list is compared, so a missing, extra or reordered message box fails the row too.
    EXPECT_EQ(boxes(), GetParam().boxes);
    EXPECT_FALSE(front_surface) << "a report closes the display";
    EXPECT_FALSE(frakscr || himem || anzeige || font) << "and leaves no pointer to a surface it took along";
    EXPECT_FALSE(abort_flag) << "the shell, not the set-up, stops the show";
}

// CreateSurface calls are counted from after the display was opened; when
// every first attempt succeeds: frakscr 1, himem 2, anzeige 3, font 4 (each
// second attempt is the call after its first). Locks: himem, anzeige, font.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, VisualLoadFailure,
    ::testing::Values(
        test::Failure<>{"overlay_missing",
                        [] { virtual_time::remove_resource(139); },
                        {{"error", "Bild 139 im RESOURCE nicht gefunden! Error=1814"},
                         {"DX-Error", dx_box("initgfx IDR_DATA6", 99999)}}},
        test::Failure<>{"font_of_wrong_size",
                        [] { virtual_time::set_resource(131, test::small_picture()); },
                        {{"DX-Error", dx_box("initgfx font.tga", 99999)}}},
        test::Failure<>{"digits_of_wrong_size",
                        [] { virtual_time::set_resource(145, test::small_picture()); },
                        {{"DX-Error", dx_box("initgfx tvk_8x8_digi.tga", 99999)}}},
        test::Failure<>{"frakscr",
                        [] { virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFMEMORY, 2); },
                        {{"DX-Error", dx_box("CreateSurface for frakscr on systemmemory", DDERR_OUTOFMEMORY)},
                         {"Fehler", "no RAM for fragscr\n-> in Funktion visual_loadgame()"}}},
        test::Failure<>{"himem",
                        [] { virtual_time::fail_call(Call::CreateSurface, 2, DDERR_OUTOFMEMORY, 2); },
                        {{"DX-Error", dx_box("CreateSurface for bigmap on systemmemory", DDERR_OUTOFMEMORY)},
                         {"Fehler", "no RAM for himem\n-> in Funktion visual_loadgame()"}}},
        test::Failure<>{"anzeige",
                        [] { virtual_time::fail_call(Call::CreateSurface, 3, DDERR_OUTOFMEMORY, 2); },
                        {{"DX-Error", dx_box("CreateSurface for angeige on systemmemory", DDERR_OUTOFMEMORY)},
                         {"Fehler", "no RAM for anzeige\n-> in Funktion visual_load()"}}},
        test::Failure<>{"font",
                        [] { virtual_time::fail_call(Call::CreateSurface, 4, DDERR_OUTOFMEMORY, 2); },
                        {{"DX-Error", dx_box("CreateSurface for font on systemmemory", DDERR_OUTOFMEMORY)},
                         {"Fehler", "no RAM for band\n-> in Funktion visual_load()"}}},
        test::Failure<>{"himem_lock",
                        [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                        {{"DX-Error", dx_box("himem-lock for writeing", DDERR_SURFACEBUSY)}}},
        test::Failure<>{"anzeige_lock",
                        [] { virtual_time::fail_call(Call::Lock, 2, DDERR_SURFACEBUSY); },
                        {{"DX-Error", dx_box("anzeige-lock for writeing", DDERR_SURFACEBUSY)}}},
        test::Failure<>{"font_lock",
                        [] { virtual_time::fail_call(Call::Lock, 3, DDERR_SURFACEBUSY); },
                        {{"DX-Error", dx_box("himem-lock for writeing", DDERR_SURFACEBUSY)}}},
        test::Failure<>{"lock_without_address",
                        [] { virtual_time::lock_without_pointer(2); },
                        {{"Fehler", "surfacep ist NULL\n-> in Funktion makemap()"}}}),
    test::row_name);

TEST_F(VisualLoad, FirstAttemptsMayFailSilently) {
    // himem, anzeige and font each fail once and come to system memory.
    virtual_time::fail_call(Call::CreateSurface, 2, DDERR_OUTOFVIDEOMEMORY);
    // Each failed first attempt adds a call, which shifts the later numbers: himem takes calls 2
    // and 3, anzeige 4 and 5, font 6 and 7. The first attempts are therefore 2, 4 and 6, not 2, 3
    // and 4.
    virtual_time::fail_call(Call::CreateSurface, 4, DDERR_OUTOFVIDEOMEMORY);
    virtual_time::fail_call(Call::CreateSurface, 6, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(visual_load());
    EXPECT_TRUE(boxes().empty());
    // A report would have closed the display, so a live front buffer confirms that the retries
    // passed without one.
    EXPECT_TRUE(front_surface);
}

uint16_t entry(int palette, int e) { return palette_table[palette * palette_size + e]; }

TEST(Palettes, TellingEntriesInBothFormats) {
    struct Case {
        int palette, entry;
        uint16_t in565, in555;
    };
    // The comments give the colour before it is packed. For (240, 0, 240) five bits of red are 240
    // >> 3 = 30, which lands at bit 11 as 0xF000 or at bit 10 as 0x7800; blue adds 0x1E in both
    // formats.
    const Case cases[] = {
        {0, 32, 0x001E, 0x001E},   // (0, 0, 240)
        {0, 16, 0x000F, 0x000F},   // (0, 0, 124)
        {0, 1, 0x0000, 0x0000},    // (0, 0, 7)
        {64, 64, 0xF01E, 0x781E},  // (240, 0, 240)
        {96, 96, 0xF79E, 0x7BDE},  // (240, 240, 240)
    };
    for (bool is565 : {true, false}) {
        // The flag is set by hand because no display is opened here; makemap() has to run after
        // it, or the table would keep the previous format.
        pixel_565 = is565;
        makemap();
        for (const Case& c : cases)
            EXPECT_EQ(entry(c.palette, c.entry), is565 ? c.in565 : c.in555)
                << c.palette << "/" << c.entry << " 565=" << is565;
    }
    // The flag is global, so it is put back for the tests that follow.
    pixel_565 = false;
}

TEST(Palettes, BlackEndsAndRepeatedSeams) {
    pixel_565 = true;
    makemap();
    for (int p = 0; p < palette_count; ++p) {
        EXPECT_EQ(entry(p, 0), 0) << p;
        EXPECT_EQ(entry(p, 127), 0) << p;
    }
    for (int e = 0; e < palette_size; ++e) {
        // The palettes form four runs of 32, and each run ends on the palette that starts the
        // next: 31 equals 32, 63 equals 64, 95 equals 96. The check below closes the circle from
        // 127 to 0, so stepping round it shows no jump.
        for (int n = 0; n < 3; ++n) EXPECT_EQ(entry(32 * n + 31, e), entry(32 * (n + 1), e));
        EXPECT_EQ(entry(127, e), entry(0, e));
    }
    pixel_565 = false;
}

}  // namespace
