// Opening and closing the display, the failure boxes, and the helpers every
// scene uses to create, lock, key and restore its surfaces.
#include <cstring>

#include "display/errors.h"
#include "display/pictures.h"
#include "support.h"

namespace {

using test::Box;
using test::boxes;
using test::dx_box;
using virtual_time::Call;

class Display : public test::Fresh {
protected:
    // An off-screen surface of the test: the display nulls it when it goes,
    // at the latest when the test is torn down.
    LPDIRECTDRAWSURFACE surface = nullptr;
    LPDIRECTDRAWSURFACE kept = nullptr;  // one with a picture that the display keeps
};

TEST_F(Display, OpensFullScreenWithOneBackBuffer) {
    // InitDirectDraw returns 0 for success and 1 for failure, the reverse of a bool that says "it
    // worked".
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    EXPECT_TRUE(ddraw && ddraw2 && front_surface && back_surface);
    EXPECT_NE(front_surface, back_surface);
    EXPECT_TRUE(pixel_565);
    EXPECT_TRUE(boxes().empty());
    // The front surface and its attached back buffer count as one each, so an open display without
    // scene surfaces holds exactly two.
    EXPECT_EQ(virtual_time::live_surfaces(), 2);
}

TEST_F(Display, PixelFormatComesFromTheGreenMask) {
    // The format has to be set before the opening, because pixel_565 is worked out there and keeps
    // its value until the next opening.
    virtual_time::set_pixel_format_565(false);
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    EXPECT_FALSE(pixel_565);
    ReleaseDirectDraw();
    EXPECT_FALSE(pixel_565) << "the format outlives the display";
    virtual_time::set_pixel_format_565(true);
    ASSERT_EQ(InitDirectDraw(main_window), 0);
    EXPECT_TRUE(pixel_565);
}

TEST_F(Display, UnreadablePixelFormatIsIgnored) {
    virtual_time::fail_call(Call::GetPixelFormat, 1, DDERR_GENERIC);
    EXPECT_EQ(InitDirectDraw(test::open_window()), 0);
    EXPECT_TRUE(boxes().empty());
    // With no masks to read, the opening goes on and the program draws in the 565 layout.
    EXPECT_TRUE(pixel_565);
}

// One step of the opening that is made to fail, with the texts it must produce. The label goes
// into the DX-Error box with the error code, the message into the German box that follows it.
struct InitFailure {
    Call call;
    const char* label;  // null: no DX-Error box
    const char* message;
};

// The row for DirectDrawCreate has no label, and streaming a null char pointer is undefined, so
// its name is put in here.
void PrintTo(const InitFailure& f, std::ostream* out) { *out << (f.label ? f.label : "DirectDrawCreate"); }

class InitDirectDrawFailure : public test::Fresh, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitDirectDrawFailure, ShowsItsBoxesAndClosesEverything) {
    const InitFailure& f = GetParam();
    // Only the first call of this kind fails; the steps before it succeed, so each row also tests
    // the clean-up of what those steps had already created.
    virtual_time::fail_call(f.call, 1, DDERR_INVALIDMODE);
    EXPECT_EQ(InitDirectDraw(test::open_window()), 1);

    std::vector<Box> expected;
    // The order counts, since the vectors are compared element by element: first the box with the
    // DirectX code, then the one that names the function. A failed DirectDrawCreate shows the
    // second box alone.
    if (f.label) expected.push_back({"DX-Error", dx_box(f.label, DDERR_INVALIDMODE)});
    expected.push_back({"Fehler", std::string(f.message) + "\n-> in Funktion InitDirectDraw()"});
    EXPECT_EQ(boxes(), expected);
    // Above every window and in the foreground: seen, and its keys reach it.
    EXPECT_EQ(virtual_time::message_boxes().back().type, UINT(MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND));
    EXPECT_FALSE(ddraw || ddraw2 || front_surface);
    // This matters most for the last row: when GetAttachedSurface fails, the primary surface
    // already exists and has to be released on the way out.
    EXPECT_EQ(virtual_time::live_surfaces(), 0);
}

// The rows follow the order of the opening. Test names may hold only letters, digits and
// underscores and have to be unique, so they are built from the index and not from the labels,
// some of which contain spaces.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, InitDirectDrawFailure,
    ::testing::Values(
        InitFailure{Call::DirectDrawCreate, nullptr, "konnte kein DirectDraw-Objekt anlegen!"},
        InitFailure{Call::SetCooperativeLevel, "SETCOOPERATIVELEVEL",
                    "Umschaltung auf den Bildschirmexclusiv-Modus ist fehlgeschlagen!"},
        InitFailure{Call::QueryInterface, "Queryinterface", "DDraw-Interface Fehler"},
        InitFailure{Call::SetDisplayMode, "Setdisplaymode",
                    "der gewünschte Grafikmodus wird von der Hardware nicht unterstützt!"},
        InitFailure{Call::CreateSurface, "CREATESURFACE screen", "der primäre Screen konnte nicht aktiviert werden"},
        InitFailure{Call::GetAttachedSurface, "getattachtedsurface", "der backbuffer konnte nicht aktiviert werden"}),
    [](const auto& info) { return "step" + std::to_string(info.index + 1); });

TEST_F(Display, SetDisplayModeFailureReadsInFull) {
    virtual_time::fail_call(Call::SetDisplayMode, 1, DDERR_INVALIDMODE);
    InitDirectDraw(test::open_window());
    ASSERT_FALSE(boxes().empty());
    // The code is printed as a signed decimal number: DDERR_INVALIDMODE is 0x88760078, which as an
    // int32_t is -2005532552.
    EXPECT_EQ(boxes()[0].text,
              "DX-ERROR #-2005532552 in Function Setdisplaymode\n ->DirectDraw does not support the requested mode.\n");
}

TEST_F(Display, ReleaseTwiceReleasesNothingTheSecondTime) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    ReleaseDirectDraw();
    EXPECT_EQ(virtual_time::live_surfaces(), 0);
    // The first release has to null the pointers, or this one would call Release on objects that
    // are already gone.
    ReleaseDirectDraw();
    EXPECT_FALSE(ddraw || ddraw2 || front_surface);
}

// One result code handed to report_dx_error and the box it must show. Code 0 is the only success
// in the table, so it alone has no text.
struct ReportCase {
    const char* label;
    int32_t code;
    const char* text;  // null: no box
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.label << " " << c.code; }

class ReportDxError : public test::Fresh, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportDxError, FormatsTheCodeAndClosesTheDisplay) {
    const ReportCase& c = GetParam();
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // True means that an error was reported. The rows with 1 and 99999 show that any value other
    // than 0 counts, not just negative ones as with the FAILED macro.
    EXPECT_EQ(report_dx_error(c.label, c.code), c.text != nullptr);
    if (!c.text) {
        EXPECT_TRUE(boxes().empty());
        EXPECT_TRUE(front_surface) << "success leaves the display open";
        return;
    }
    EXPECT_EQ(boxes(), (std::vector<Box>{{"DX-Error", c.text}}));
    // Reporting also closes the display, so a caller that gets true back must not touch a surface
    // any more.
    EXPECT_FALSE(front_surface);
}

// Besides DirectDraw's codes the table has a number of the program's own, 99999 for a graphic file
// that was not found, and 1 as a code that no table entry matches. The hexadecimal codes are cast
// because they lie above the range of int32_t and become negative, as 0x80004001 becomes
// -2147467263.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReportDxError,
    ::testing::Values(
        ReportCase{"frak lock", 0, nullptr},
        ReportCase{"frak lock", 1, "DX-ERROR #1 in Function frak lock\n -><unknown DX-Errorcode\n"},
        ReportCase{"initgfx font.tga", 99999,
                   "DX-ERROR #99999 in Function initgfx font.tga\n ->graphic file not found!\n"},
        ReportCase{"frak lock", int32_t(0x887601C2),
                   "DX-ERROR #-2005532222 in Function frak lock\n ->Access to the surface is refused because the "
                   "surface memory is gone. The DirectDrawSurface object representing this surface should have the "
                   "IDirectDrawSurface3::Restore method called on it.\n"},
        ReportCase{"BLIT himem", int32_t(0x80004001),
                   "DX-ERROR #-2147467263 in Function BLIT himem\n ->The operation is not supported.\n"},
        ReportCase{"x", int32_t(0x887602BB),
                   "DX-ERROR #-2005531973 in Function x\n ->Surfaces created by one direct draw device cannot be used "
                   "directly by another direct draw device.\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DxErrorTable, TellingDescriptions) {
    const std::pair<uint32_t, const char*> rows[] = {
        {0x80004005, "There is an undefined error condition."},
        {0x8007000E, "DirectDraw does not have enough memory to perform the operation."},
        {0x80070057, "One or more of the parameters passed to the method are incorrect."},
        {0x887600E1,
         "The operation requires the application to have exclusive mode, but the application does not have exclusive "
         "mode."},
        {0x8876017C, "DirectDraw does not have enough display memory to perform the operation."},
        {0x887601AE, "Access to the surface is refused because the surface is locked by another thread."},
        {0x8876021C,
         "The previous blit operation that is transferring information to or from this surface is incomplete."},
        {0x88760245, "An attempt was made to set the cooperative level when it was already set to exclusive."},
    };
    for (auto [code, message] : rows) EXPECT_STREQ(dx_error_message(int32_t(code)), message) << std::hex << code;
}

TEST(DxErrorTable, EveryDirectDrawCodeIsKnownAndOthersAreNot) {
    int known = 0;
    // Walks through 768 consecutive codes, the range in which DirectDraw numbers its own errors,
    // and counts those with a description. An entry lost or added by mistake changes the count,
    // even if no other test names its code.
    for (uint32_t code = 0x88760000; code < 0x88760300; ++code) {
        const char* message = dx_error_message(int32_t(code));
        if (std::strcmp(message, "<unknown DX-Errorcode") == 0) continue;
        ++known;
        EXPECT_EQ(message[std::strlen(message) - 1], '.') << std::hex << code;
    }
    EXPECT_EQ(known, 101);
    // These general COM and Windows codes lie outside the range of the loop, so they do not count
    // towards the 101 and are checked one by one.
    for (uint32_t code : {0x80004001u, 0x80004005u, 0x800401F0u, 0x8007000Eu, 0x80070057u})
        EXPECT_STRNE(dx_error_message(int32_t(code)), "<unknown DX-Errorcode");
    // A close neighbour of the known 0x80004001, so the look-up has to match whole codes and not a
    // range.
    EXPECT_STREQ(dx_error_message(0x80004002), "<unknown DX-Errorcode");
}

TEST_F(Display, ReportAfterReleaseStillShowsItsBox) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    report_dx_error("first", DDERR_GENERIC);
    // The first report has closed the display, so this one runs with nothing left to release and
    // must still format its text and show it.
    report_dx_error("second", DDERR_GENERIC);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, dx_box("second", DDERR_GENERIC));
}

TEST_F(Display, FatalErrorClosesTheDisplayAndNamesTheFunction) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // The result is true, the same value with which create_offscreen_surface tells of a failure.
    EXPECT_TRUE(fatal_error("init_sunrise", "no RAM"));
    EXPECT_EQ(boxes(), (std::vector<Box>{{"Fehler", "no RAM\n-> in Funktion init_sunrise()"}}));
    EXPECT_FALSE(front_surface);
}

TEST_F(Display, LongTextsAreFormattedWhole) {
    // Together the two texts exceed 1600 characters, so a fixed buffer of, say, 1024 would cut the
    // second box short or overflow.
    std::string label(700, 'L'), message(900, 'M');
    report_dx_error(label.c_str(), DDERR_SURFACELOST);
    fatal_error(label.c_str(), message.c_str());
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, dx_box(label.c_str(), DDERR_SURFACELOST));
    EXPECT_EQ(boxes()[1].text, message + "\n-> in Funktion " + label + "()");
}

TEST_F(Display, DisplayGoneSetsAbortFlag) {
    // No display has been opened yet, which counts as gone. The question has a side effect: it
    // also raises abort_flag.
    EXPECT_TRUE(display_gone());
    EXPECT_TRUE(abort_flag);
    // Cleared by hand, so that the last check shows that asking with an open display leaves the
    // flag down.
    abort_flag = false;
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    EXPECT_FALSE(display_gone());
    EXPECT_FALSE(abort_flag);
}

// A switch away loses the chain and every surface in the display's memory;
// once the display is back, one look restores them all and draws each
// picture into its surface again. A surface that its scene rewrites every
// frame is restored without a picture.
TEST_F(Display, ALookAtTheDisplayRestoresEverySurfaceAndItsPicture) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // Comes after the opening, because the key colour depends on the pixel format found there.
    compute_key_colour();
    ASSERT_FALSE(create_offscreen_surface(surface, 8, 8, DDSCAPS_OFFSCREENPLAIN, "s", "f", "m"));
    PictureBuffer picture(new uint16_t[4 * 2]);
    // Gives eight different pixels from 0x0841 to 0x4208, so a shifted or swapped row cannot pass
    // for the right picture.
    for (int i = 0; i < 8; ++i) picture[i] = uint16_t(0x0841 * (i + 1));
    // The copy has to be taken before the buffer is moved away in the next statement; afterwards
    // the test no longer owns the pixels.
    std::vector<uint16_t> pixels(picture.get(), picture.get() + 8);
    // The display takes over the buffer and keeps it, since it needs the pixels again whenever the
    // surface memory is lost.
    ASSERT_FALSE(create_picture_surface(kept, std::move(picture), {4, 2, "", "", "", "kept lock", "makemap", true}));
    EXPECT_EQ(look_at_display(), DisplayState::ready);

    virtual_time::lose_surfaces();
    EXPECT_EQ(look_at_display(), DisplayState::restored);
    for (LPDIRECTDRAWSURFACE s : {front_surface, back_surface, surface, kept}) EXPECT_EQ(s->IsLost(), DD_OK);
    EXPECT_EQ(test::surface_pixels(kept, 4, 2), pixels) << "the picture drawn again";
    // Restoring brings back the memory but not its content. The backend fills it with a known
    // pattern, and finding that pattern proves that nothing was drawn over it.
    EXPECT_EQ(test::surface_pixels(surface, 1, 1)[0], virtual_time::restored_pixel(0, 0, true))
        << "a surface without a picture keeps its restored memory";
    // A restore is announced once; the next look finds nothing lost and says ready again.
    EXPECT_EQ(look_at_display(), DisplayState::ready);
    EXPECT_TRUE(boxes().empty());
}

// While another window has the focus, restores are refused: the look says
// the display is away, after a pause that keeps a waiting loop from spinning.
TEST_F(Display, WhileAwayALookWaitsAndTheDisplayComesBackWithTheFocus) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    ShowWindow(main_window, SW_SHOW);
    // The focus changes are only planned here. They take effect when the clock has reached their
    // time and the program fetches its messages.
    virtual_time::script_focus(100, false);
    virtual_time::script_focus(500, true);
    virtual_time::set_time_ms(100);
    // Fetches messages until none is left, so the loss of focus has been handled before the look.
    while (poll_messages()) {
    }
    int64_t before = virtual_time::now_ms();
    EXPECT_EQ(look_at_display(), DisplayState::away);
    // The virtual clock stands still unless the program waits, so the difference is exactly the
    // pause taken inside the look.
    EXPECT_GE(virtual_time::now_ms() - before, 5) << "no spinning";
    EXPECT_EQ(front_surface->IsLost(), DDERR_SURFACELOST);
    virtual_time::set_time_ms(500);
    while (poll_messages()) {
    }
    EXPECT_EQ(look_at_display(), DisplayState::restored);
    ReleaseDirectDraw();
    // Unlike display_gone, this look reports a closed display without touching abort_flag.
    EXPECT_EQ(look_at_display(), DisplayState::gone);
    EXPECT_FALSE(abort_flag) << "a wait's look leaves the stop to the frame steps";
}

// A call that fails only because the surfaces went with the focus is no
// failure: nothing is reported, and the display stays open.
TEST_F(Display, ALostSurfaceIsNotReported) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // drawing() sorts a result code into three outcomes: done, lost, which passes in silence, and
    // failed, which shows the box. The first argument is used only for the text of that box.
    EXPECT_EQ(drawing("BLIT frak", DDERR_SURFACELOST), Drawing::lost);
    EXPECT_EQ(drawing("BLIT frak", DD_OK), Drawing::done);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(front_surface);
    virtual_time::lose_surfaces();
    LockedSurface locked;
    // The lock fails because the surface is lost, and the caller learns it from the outcome alone.
    // It has to skip its drawing, since there are no pixels to write to.
    EXPECT_EQ(lock_surface(back_surface, "balken lock", locked), Drawing::lost);
    EXPECT_TRUE(boxes().empty());
    // Any other error is still reported, even while the surfaces are lost.
    EXPECT_EQ(drawing("BLIT frak", DDERR_SURFACEBUSY), Drawing::failed);
    EXPECT_EQ(boxes(), (std::vector<Box>{{"DX-Error", dx_box("BLIT frak", DDERR_SURFACEBUSY)}}));
}

TEST_F(Display, OffscreenSurfaceFallsBackToSystemMemorySilently) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // Fails just the first attempt. The second one asks for system memory and succeeds, so the
    // function returns false, meaning no error, and the display stays open.
    virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(create_offscreen_surface(surface, 640, 333, DDSCAPS_OFFSCREENPLAIN,
                                          "CreateSurface for sun on systemmemory", "init_sunrise", "no RAM"));
    EXPECT_TRUE(surface);
    EXPECT_TRUE(front_surface);
    EXPECT_TRUE(boxes().empty());
    DDSURFACEDESC desc{};
    // DirectDraw checks this size before it fills the structure, so it has to be set even for a
    // plain query.
    desc.dwSize = sizeof desc;
    surface->GetSurfaceDesc(&desc);
    // The extra flag proves that the surface came from the second attempt; the caller had not
    // asked for system memory.
    EXPECT_EQ(desc.ddsCaps.dwCaps, DWORD(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY));
}

TEST_F(Display, OffscreenSurfaceThatFailsTwiceIsReportedTwice) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    // The last argument makes two calls in a row fail, so a second attempt cannot save the
    // surface.
    virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFMEMORY, 2);
    EXPECT_TRUE(create_offscreen_surface(surface, 160, 120, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                         "CreateSurface for frakscr on systemmemory", "do_title", "no RAM for dreh"));
    EXPECT_EQ(boxes(),
              (std::vector<Box>{{"DX-Error", dx_box("CreateSurface for frakscr on systemmemory", DDERR_OUTOFMEMORY)},
                                {"Fehler", "no RAM for dreh\n-> in Funktion do_title()"}}));
    EXPECT_FALSE(front_surface);
}

// Every surface goes with the display, and no pointer to one stays behind,
// also for a pointer that a later display filled again.
TEST_F(Display, ReleaseLeavesNoSurfacePointerBehind) {
    HWND window = test::open_window();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_EQ(InitDirectDraw(window), 0);
        // The same pointer is handed over in both rounds. The release of the first round nulls it,
        // and the second display has to take note of it anew to do the same again.
        ASSERT_FALSE(create_offscreen_surface(surface, 8, 8, DDSCAPS_OFFSCREENPLAIN, "", "", ""));
        ReleaseDirectDraw();
        EXPECT_EQ(virtual_time::live_surfaces(), 0);
        EXPECT_FALSE(front_surface);
        EXPECT_FALSE(back_surface);
        EXPECT_FALSE(surface);
    }
}

TEST_F(Display, LockGivesThePitchAndCopiesLeaveThePaddingAlone) {
    // Every surface row gets 40 extra bytes, which is 20 pixels of 16 bits. A copy that took the
    // width for the row length would then write to the wrong places.
    virtual_time::set_pitch_padding(40);
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    ASSERT_FALSE(create_offscreen_surface(surface, 5, 3, DDSCAPS_OFFSCREENPLAIN, "", "", ""));
    std::vector<uint16_t> picture(15);
    for (int i = 0; i < 15; ++i) picture[i] = uint16_t(0x1000 + i);
    LockedSurface locked;
    ASSERT_EQ(lock_surface(surface, "test lock", locked), Drawing::done);
    ASSERT_TRUE(locked.pixels);
    // The pitch is counted in pixels, not in bytes as DirectDraw reports it; hence 5 + 20 and not
    // 10 + 40.
    EXPECT_GE(locked.pitch, 5 + 20);
    copy_picture(locked, picture.data(), 5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(locked.row(y)[x], 0x1000 + y * 5 + x);
        const auto* padding = reinterpret_cast<const unsigned char*>(locked.row(y) + 5);
        // The backend fills the padding with 0xA5. A copy that wrote beyond the fifth pixel of a
        // row would overwrite that pattern.
        for (int b = 0; b < (locked.pitch - 5) * 2; ++b) ASSERT_EQ(padding[b], 0xA5) << "row " << y;
    }
    surface->Unlock(nullptr);
}

TEST_F(Display, LockFailuresReportOrComeBackWithoutAddress) {
    ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    LockedSurface locked;
    virtual_time::lock_without_pointer(1);
    // A lock can succeed and still give no address, so a caller has to test locked.pixels even
    // after Drawing::done.
    EXPECT_EQ(lock_surface(back_surface, "sun lock", locked), Drawing::done);
    EXPECT_EQ(locked.pixels, nullptr);
    EXPECT_TRUE(boxes().empty());

    virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY);
    EXPECT_EQ(lock_surface(front_surface, "balken lock", locked), Drawing::failed);
    EXPECT_EQ(boxes(), (std::vector<Box>{{"DX-Error", dx_box("balken lock", DDERR_SURFACEBUSY)}}));
}

TEST_F(Display, ColourKeyMakesMagentaTransparent) {
    for (bool is565 : {true, false}) {
        // The loop opens two displays within one test, so each round starts from a fresh program;
        // the pixel format is set after the reset, which would undo it.
        test::reset_program();
        virtual_time::set_pixel_format_565(is565);
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        compute_key_colour();
        ASSERT_FALSE(create_offscreen_surface(surface, 2, 1, DDSCAPS_OFFSCREENPLAIN, "", "", ""));
        // Magenta and an ordinary colour as a picture file holds them, in 555. On a 565 display
        // widening turns them into 0xF81F and 0x2454, and only the first equals the key colour.
        uint16_t picture[2] = {0x7C1F, 0x1234};
        widen_555(picture, 2);
        LockedSurface locked;
        ASSERT_EQ(lock_surface(surface, "", locked), Drawing::done);
        copy_picture(locked, picture, 2, 1);
        surface->Unlock(nullptr);
        set_colour_key(surface);

        LockedSurface back;
        ASSERT_EQ(lock_surface(back_surface, "", back), Drawing::done);
        // A known background: where the transparent pixel is left out, this value has to remain.
        back.row(0)[0] = back.row(0)[1] = 0x4242;
        back_surface->Unlock(nullptr);
        ASSERT_EQ(back_surface->BltFast(0, 0, surface, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
        // The copy went to the back buffer; only the flip brings it to the screen, where
        // screen_pixel reads it.
        ASSERT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        EXPECT_EQ(virtual_time::screen_pixel(0, 0), 0x4242) << "key pixel left out, 565=" << is565;
        EXPECT_EQ(virtual_time::screen_pixel(1, 0), picture[1]);
    }
}

}  // namespace
