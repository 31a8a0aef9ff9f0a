// Every backend that runs here, through the contract of standin/backend.h:
// its table as use_backend takes it, one window and one sound device at a
// time (a second refused with the same line on every backend), a playing
// sound device kept through the stand-in's looks at it, every window
// call and a flip harmless after the window's end, keys and the window's
// close as the stand-in's helpers make them, and the wait for input. The
// SDL backend runs on the X server it finds (conformance.sh starts a
// virtual one) or on SDL's dummy video driver, with SDL's dummy sound.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "backends/null/null_backend.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/virtual_time/virtual_time.h"
#include "display/display.h"
#include "kit/sound_output.h"
#include "standin/backend.h"

namespace {

struct System {
    const char* name;
    void (*choose)();  // as main chooses it
    // Makes the system report a key going down, or held down; the scan code
    // it gives the key, or none where the system has no such key.
    std::optional<unsigned> (*press)(WPARAM virtual_key, bool repeat);
    // Makes the system ask for the window's close; false where it never does.
    bool (*ask_to_close)();
};

void PrintTo(const System& system, std::ostream* out) { *out << system.name; }

std::optional<unsigned> sdl_press(WPARAM virtual_key, bool repeat) {
    if (virtual_key != VK_LEFT) return std::nullopt;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym = SDL_Keysym{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0};
    SDL_PushEvent(&event);
    return SDL_SCANCODE_LEFT;
}

bool sdl_close() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return SDL_PushEvent(&event) == 1;
}

// Scripted keys come without a scan code, and never as repeats.
std::optional<unsigned> virtual_time_press(WPARAM virtual_key, bool repeat) {
    if (repeat) return std::nullopt;
    virtual_time::script_key(virtual_time::now_ms(), static_cast<int>(virtual_key));
    return 0;
}

bool virtual_time_close() {
    virtual_time::script_close(virtual_time::now_ms());
    return true;
}

const System systems[] = {
    {"sdl", [] { platform::use_backend(platform::sdl_backend()); }, sdl_press, sdl_close},
    {"virtual_time", virtual_time::reset, virtual_time_press, virtual_time_close},
    {"null", [] { platform::use_backend(platform::null_backend()); },
     [](WPARAM, bool) -> std::optional<unsigned> { return std::nullopt; }, [] { return false; }},
};

std::vector<MSG> heard;
LRESULT CALLBACK record(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    heard.push_back(MSG{window, message, wparam, lparam, 0, {0, 0}});
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND open_window() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = record;
    window_class.lpszClassName = "contract";
    RegisterClassA(&window_class);
    return CreateWindowExA(0, "contract", "contract", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

class Contract : public ::testing::TestWithParam<System> {
protected:
    void SetUp() override {
        platform::reset_shared_state();
        GetParam().choose();
        heard.clear();
    }
    void TearDown() override {
        ReleaseDirectDraw();
        if (HWND window = platform::current_window()) DestroyWindow(window);
        platform::reset_shared_state();
    }
    // The messages in the queue, taken.
    static std::vector<MSG> queued() {
        std::vector<MSG> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) taken.push_back(msg);
        return taken;
    }
};
using ContractDeathTest = Contract;

TEST_P(Contract, EverySlotIsFilledOnceChosen) {
    const platform::Backend& in_use = platform::backend();
#define MORVANE_FILLED(slot) EXPECT_TRUE(in_use.slot) << #slot;
    MORVANE_MUST_FILL(MORVANE_FILLED)
    MORVANE_MAY_LEAVE_EMPTY(MORVANE_FILLED)
#undef MORVANE_FILLED
}

TEST_P(ContractDeathTest, ASecondWindowOrSoundDeviceStopsWithTheSameLine) {
    HWND window = open_window();
    ASSERT_TRUE(window);
    EXPECT_DEATH(open_window(), "^morvane: a second window was asked for while one is open\n$");
    DestroyWindow(window);
    EXPECT_TRUE(open_window()) << "once the first has gone";

    int latency_frames = 0;
    ASSERT_TRUE(sound_output::open(44100, &latency_frames));
    EXPECT_DEATH(sound_output::open(44100, &latency_frames),
                 "^morvane: a second sound output was asked for while one is open\n$");
    sound_output::close();
    EXPECT_TRUE(sound_output::open(44100, &latency_frames)) << "once the first has gone";
    sound_output::close();
}

// The sound device is kept by the stand-in at every look into the queue: a
// device that plays is never given up, and news of another device changes
// nothing while one plays (no second device is opened, which would stop the
// program). The pull goes on at the device's pace all along.
TEST_P(Contract, APlayingSoundDeviceIsKeptThroughNewsOfAnother) {
    HWND window = open_window();
    ASSERT_TRUE(window);
    int latency_frames = 0;
    ASSERT_TRUE(sound_output::open(44100, &latency_frames));
    static std::atomic<int64_t> pulled;
    pulled = 0;
    sound_output::start([](int16_t* frames, int count, void*) { std::fill_n(frames, 2 * count, 0), pulled += count; },
                        nullptr);
    platform::sound_device_arrived();
    for (int look = 0; look < 20; ++look) {
        queued();
        Sleep(5);
        sound_output::catch_up();
    }
    EXPECT_FALSE(platform::backend().audio_lost());
    sound_output::stop();
    sound_output::close();
    EXPECT_GT(pulled.load(), 0) << "the device took no sound";
    EXPECT_TRUE(sound_output::open(44100, &latency_frames)) << "the first device is closed, no other left open";
    sound_output::close();
}

// As when the window is closed during a scene: the scene's last frame is
// flipped, then the shut-down shows the cursor and releases the display.
TEST_P(Contract, AfterTheWindowsEndItsCallsAndTheFlipsAreHarmless) {
    HWND window = open_window();
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOW);
    ShowCursor(FALSE);
    ASSERT_EQ(InitDirectDraw(window), 0);
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(platform::current_window(), nullptr);
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_EQ(front_surface->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ShowCursor(TRUE);
    ReleaseDirectDraw();
    EXPECT_TRUE(open_window()) << "a new window after the end of the first";
}

TEST_P(Contract, KeysAndTheCloseArriveAsTheHelpersMakeThem) {
    HWND window = open_window();
    ASSERT_TRUE(window);
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "held down" : "pressed");
        std::optional<unsigned> scan_code = GetParam().press(VK_LEFT, repeat);
        if (!scan_code) continue;
        auto messages = queued();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].hwnd, window);
        EXPECT_EQ(messages[0].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(messages[0].wParam, WPARAM(VK_LEFT));
        // The repeat count 1, the scan code in bits 16 to 23, bit 30 for a repeat.
        EXPECT_EQ(messages[0].lParam, LPARAM(1 | (*scan_code & 0xFF) << 16 | (repeat ? 1 << 30 : 0)));
    }
    if (!GetParam().ask_to_close()) return;
    auto messages = queued();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, window);
    EXPECT_EQ(messages[0].message, UINT(WM_CLOSE));
}

TEST_P(Contract, AWaitForInputEndsWithItsTimeOrAtTheInput) {
    ASSERT_TRUE(open_window());
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    if (!GetParam().press(VK_LEFT, false)) return;
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(queued().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, Contract, testing::ValuesIn(systems),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryBackend, ContractDeathTest, testing::ValuesIn(systems),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    // SDL's devices that need no hardware: its sound always, its video where
    // no X server is to be had.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // SDL's threads are not forked
    int status = RUN_ALL_TESTS();
    SDL_Quit();
    return status;
}
