// The SDL backend itself, on SDL's dummy video driver: what it makes of the
// events SDL reports and of stop signals, what it does with its window and
// the cursor, and what its boxes leave on standard error.
#include <gtest/gtest.h>
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/errors.h"
#include "backends/sdl/keys.h"
#include "standin/backend.h"
#include "shell/shell.h"
#include "window.h"
#include "zoomer/view.h"

namespace {

class SdlBackend : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // As a program started from a terminal finds them, whoever started the
        // tests; only before the backend first catches them, which it does once.
        static const bool reset = [] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            return true;
        }();
        (void)reset;
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        platform::reset_shared_state();
        abort_flag = escape_flag = cursor_managed = false;
        ASSERT_TRUE(test::open_window());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        ReleaseDirectDraw();
        DestroyWindow(main_window);
        main_window = nullptr;
        platform::reset_shared_state();
    }

    // The backend's window: the one SDL window alive.
    static SDL_Window* sdl_window() {
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
        return nullptr;
    }
    static void push_focus(bool gained) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(sdl_window());
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
    }
    static void dispatch_all() {
        while (poll_messages()) {
        }
    }
    static bool cursor_shown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
};

// The keypad as Windows sends it: its arrows steer with Num Lock off, and
// it types digits with Num Lock on; the cursor keys steer either way.
TEST(SdlKeys, TheKeypadSendsWhatWindowsSends) {
    struct Case {
        SDL_Scancode place;
        SDL_Keycode symbol;
        Uint16 modifiers;
        WPARAM key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, VK_LEFT},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, VK_UP},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, VK_RIGHT},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, VK_DOWN},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, VK_HOME},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, VK_CLEAR},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_SHIFT, VK_INSERT},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, VK_NUMPAD4},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_CAPS, VK_NUMPAD8},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, VK_DECIMAL},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, VK_DELETE},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, VK_RETURN},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, VK_SUBTRACT},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NUM, VK_LEFT},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, VK_DOWN},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, VK_ESCAPE},
        {SDL_SCANCODE_Q, SDLK_q, KMOD_SHIFT, 'Q'},
        {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, VK_F1 + 10},
        {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.place) + std::string(c.modifiers & KMOD_NUM ? " with Num Lock" : ""));
        EXPECT_EQ(sdl::virtual_key(SDL_Keysym{c.place, c.symbol, c.modifiers, 0}), c.key);
    }
}

// Alt+Enter and F11 are the desktop's: they switch between full screen and
// a window, and the program never hears of them. Return alone, and Alt
// alone, still reach it.
TEST_F(SdlBackend, AltEnterAndF11SwitchTheScreenAndNeverReachTheProgram) {
    ShowWindow(main_window, SW_SHOW);
    auto fullscreen = [] { return (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN) != 0; };
    ASSERT_TRUE(fullscreen());
    struct Case {
        SDL_Scancode place;
        SDL_Keycode symbol;
        Uint16 modifiers;
        bool switches;
        WPARAM key;  // what the program hears, press and repeat, or 0
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true, 0},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, true, 0},
        {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true, 0},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM, true, 0},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false, VK_RETURN},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_CTRL, false, VK_RETURN},
        {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false, VK_MENU},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, VK_F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.symbol) + std::string(c.modifiers & KMOD_ALT ? " with Alt" : ""));
        bool was_fullscreen = fullscreen();
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym = SDL_Keysym{c.place, c.symbol, c.modifiers, 0};
        SDL_PushEvent(&event);
        event.key.repeat = 1;  // held down: still one switch
        SDL_PushEvent(&event);
        std::vector<WPARAM> heard;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_KEYDOWN) heard.push_back(msg.wParam);
        std::vector<WPARAM> expected;
        if (c.key) expected = {c.key, c.key};
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(fullscreen(), was_fullscreen != c.switches);
    }
}

TEST_F(SdlBackend, KeypadArrowsSteerTheZoomer) {
    angle_speed = depth_speed = 0;
    for (SDL_Scancode place : {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_4}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym = SDL_Keysym{place, SDL_GetKeyFromScancode(place), KMOD_NONE, 0};
        SDL_PushEvent(&event);
    }
    dispatch_all();
    EXPECT_DOUBLE_EQ(depth_speed, 0.2);
    EXPECT_DOUBLE_EQ(angle_speed, 0.1);
}

// As the shell starts: the window shown, the cursor hidden once; the desktop
// then reports the focus the window got, and focus leaves and comes back.
TEST_F(SdlBackend, TheCursorHidesOverTheShowAndShowsWhileFocusIsElsewhere) {
    ShowWindow(main_window, SW_SHOW);
    cursor_managed = true;
    ShowCursor(FALSE);
    push_focus(true);
    dispatch_all();
    EXPECT_FALSE(cursor_shown()) << "the focus gained at start-up";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        push_focus(false);
        dispatch_all();
        EXPECT_TRUE(cursor_shown());
        push_focus(true);
        dispatch_all();
        EXPECT_FALSE(cursor_shown());
    }
    ShowCursor(TRUE);
    cursor_managed = false;
    EXPECT_TRUE(cursor_shown());
}

TEST_F(SdlBackend, ReleasingTheDisplayGivesTheDesktopBack) {
    ShowWindow(main_window, SW_SHOW);
    ASSERT_EQ(InitDirectDraw(main_window), 0);
    Uint32 flags = SDL_GetWindowFlags(sdl_window());
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    ReleaseDirectDraw();
    flags = SDL_GetWindowFlags(sdl_window());
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN) << "no box can open behind it";
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
}

// SIGTERM and SIGINT close the window as the desktop's close does, so that
// the show ends in order; each signal once.
TEST_F(SdlBackend, AStopSignalClosesTheWindow) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        if (!main_window) test::open_window();
        ASSERT_TRUE(main_window);
        abort_flag = false;
        std::raise(signal);
        dispatch_all();
        EXPECT_TRUE(abort_flag) << "the window procedure heard of the window's end";
        EXPECT_EQ(platform::current_window(), nullptr);
        main_window = nullptr;
    }
}

// Where SDL can show no box (here: no display at all) the line is all there is.
class NoDisplay {
public:
    NoDisplay() {
        for (auto& [name, value] : saved_)
            if (const char* set = std::getenv(name)) value = set;
        for (auto& [name, value] : saved_) unsetenv(name);
    }
    ~NoDisplay() {
        for (auto& [name, value] : saved_)
            if (value) setenv(name, value->c_str(), 1);
    }

private:
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
};

// Every box is one line on standard error too, whatever lines its text has,
// so that the log of a run that nobody watched says what failed.
TEST_F(SdlBackend, EveryBoxIsALineOnStandardError) {
    NoDisplay no_display;
    struct Case {
        const char* what;
        void (*show)();
        const char* line;
    };
    const Case cases[] = {
        {"a box of one line", [] { MessageBoxA(nullptr, "no sound support detected", "Sound Error", MB_ICONERROR); },
         "morvane: Sound Error: no sound support detected\n"},
        {"a DirectDraw failure", [] { report_dx_error("Flip", DDERR_SURFACELOST); },
         "morvane: DX-Error: DX-ERROR #-2005532222 in Function Flip ->Access to the surface is refused because the "
         "surface memory is gone. The DirectDrawSurface object representing this surface should have the "
         "IDirectDrawSurface3::Restore method called on it.\n"},
        {"a picture that did not load", [] { fatal_error("visual_load", "graphic file not found!"); },
         "morvane: Fehler: graphic file not found! -> in Funktion visual_load()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        c.show();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    failure_reported = false;
}

}  // namespace
