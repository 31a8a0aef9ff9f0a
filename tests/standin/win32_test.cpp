// The Win32 subset: messages, resources, the icon, threads.
#include <atomic>

#include "standin/ico.h"
#include "support.h"

namespace {

// Runs the Win32 calls against the virtual-time backend, where tests script keys and focus at
// given milliseconds and then move the clock or let a waiting call move it. Window tests either
// record activations through a procedure of their own or let the program's own procedure and
// poll_messages act on them. The fixture resets the program around each of its tests. The tests
// without a backend take it away themselves, and the icon test builds its file in memory and needs
// no window.
class Win32 : public test::Fresh {};

TEST_F(Win32, GetMessageWaitsForScriptedInput) {
    test::open_window();
    virtual_time::script_key(250, VK_DOWN);
    MSG msg;
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM(VK_DOWN));
    EXPECT_EQ(virtual_time::now_ms(), 250);
}

TEST_F(Win32, EmptyPeeksMoveTheVirtualClock) {
    MSG msg;
    // Each peek that finds nothing costs one virtual millisecond, so a loop that only polls still
    // gets on: five peeks make 5, and Sleep(15) makes 20.
    for (int i = 0; i < 5; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(virtual_time::now_ms(), 5);
    Sleep(15);
    EXPECT_EQ(virtual_time::now_ms(), 20);
}

// The activations a window procedure hears, with the calls that were under
// way when it heard them.
struct Heard {
    WPARAM state;
    bool inside_show_window;
};
// A window procedure has no argument for a test's own data, so the record is global.
// recording_window empties it before it creates the window, so that nothing from an earlier test
// is counted.
std::vector<Heard> heard;
bool showing = false;

LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE) heard.push_back({wparam, showing});
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND recording_window() {
    heard.clear();
    return test::create_window(recording_procedure);
}

void dispatch_all() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(Win32, ShowingTheWindowActivatesItBeforeShowWindowReturns) {
    HWND window = recording_window();
    showing = true;
    ShowWindow(window, SW_SHOW);
    showing = false;
    // No message loop has run yet, so a posted activation would still be in the queue and the list
    // empty.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].state, WPARAM(WA_ACTIVE));
    EXPECT_TRUE(heard[0].inside_show_window) << "sent, not posted";
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(heard.size(), 1u) << "already active";
}

TEST_F(Win32, FocusChangesArriveAsActivationsOnlyWhenTheyChangeIt) {
    HWND window = recording_window();
    ShowWindow(window, SW_SHOW);
    // The desktop reports the focus that the window got when it was shown,
    // then focus goes away and comes back, twice, with repeats.
    const bool focus[] = {true, false, false, true, true, false, true};
    // The reports come at 10 to 70 ms. Those at 10, 30 and 50 repeat the state the window is
    // already in and add nothing; the other four, after the activation by ShowWindow, make five.
    for (int i = 0; i < int(std::size(focus)); ++i) virtual_time::script_focus(10 * (i + 1), focus[i]);
    virtual_time::set_time_ms(100);
    dispatch_all();
    std::vector<WPARAM> states;
    for (const auto& h : heard) states.push_back(h.state);
    EXPECT_EQ(states, (std::vector<WPARAM>{WA_ACTIVE, WA_INACTIVE, WA_ACTIVE, WA_INACTIVE, WA_ACTIVE}));
}

// The program's own start-up, then focus lost and regained again and again:
// the cursor is hidden over the show and shown while the focus is elsewhere,
// every time.
TEST_F(Win32, TheCursorHidesOverTheShowAndShowsWhenFocusLeavesEveryTime) {
    test::open_window();
    ShowWindow(main_window, SW_SHOW);
    cursor_managed = true;
    ShowCursor(FALSE);
    EXPECT_FALSE(virtual_time::window().cursor_visible);
    virtual_time::script_focus(5, true);  // the focus the window got when shown, reported late
    // Focus goes at 10, 110 and 210 ms and returns 50 ms later. ShowCursor keeps a count, not a
    // switch, so one unmatched call would leave the cursor wrong in a later round; a single round
    // could miss that.
    for (int i = 0; i < 3; ++i) {
        virtual_time::script_focus(100 * i + 10, false);
        virtual_time::script_focus(100 * i + 60, true);
    }
    for (int64_t t = 0; t < 300; t += 5) {
        virtual_time::set_time_ms(t);
        while (poll_messages()) {
        }
        bool focused = t % 100 < 10 || t % 100 >= 60;
        ASSERT_EQ(virtual_time::window().cursor_visible, !focused) << t << " ms";
    }
    // Shut down: shown for good.
    ShowCursor(TRUE);
    // With the flag off, the loss and return of focus that follow must leave the cursor visible.
    cursor_managed = false;
    virtual_time::script_focus(400, false);
    virtual_time::script_focus(410, true);
    virtual_time::set_time_ms(420);
    while (poll_messages()) {
    }
    EXPECT_TRUE(virtual_time::window().cursor_visible);
}

TEST_F(Win32, ResourcesAreFoundByIdAndType) {
    virtual_time::set_resource(700, {1, 2, 3});
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(700), RT_RCDATA);
    ASSERT_TRUE(found);
    EXPECT_EQ(SizeofResource(module, found), 3u);
    EXPECT_EQ(static_cast<unsigned char*>(LockResource(LoadResource(module, found)))[2], 3);
    EXPECT_FALSE(FindResourceA(module, MAKEINTRESOURCEA(700), RT_GROUP_ICON));
    // The error is read straight after the failed lookup, before another call can replace it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LockResource(LoadResource(module, nullptr)), nullptr);
}

// Before main has chosen a backend, the stand-in answers what Windows answers
// before WinMain; what needs a system of its own stops with a line naming
// the call.
TEST(NoBackendYet, TheStandInAnswersWhatNeedsNoSystem) {
    platform::forget_backend();
    LARGE_INTEGER frequency, before, after;
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10'000'000);
    QueryPerformanceCounter(&before);
    DWORD ticks = GetTickCount();
    Sleep(20);
    QueryPerformanceCounter(&after);
    // At 10,000,000 counts a second a millisecond is 10,000 counts, so 20 ms is at least 200,000.
    // These are lower bounds only, as a sleep may run over.
    EXPECT_GE(after.QuadPart - before.QuadPart, 20 * 10'000);
    EXPECT_GE(GetTickCount() - ticks, 20u);
    HMODULE module = GetModuleHandleA(nullptr);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(SizeofResource(module, FindResourceA(module, MAKEINTRESOURCEA(137), RT_RCDATA)),
              std::filesystem::file_size(MORVANE_SOURCE_DIR "/resources/sunrise.tga"));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The backend is put back for the tests that run after this one in the same process.
    virtual_time::install();
}

TEST(NoBackendYetDeathTest, ACallThatNeedsOneSaysWhich) {
    struct Case {
        const char* call;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"CreateWindowExA", [] { test::open_window(); }},
        {"MessageBoxA", [] { MessageBoxA(nullptr, "text", "caption", MB_ICONERROR); }},
        {"DirectDrawCreate",
         [] {
             LPDIRECTDRAW ddraw = nullptr;
             DirectDrawCreate(nullptr, &ddraw, nullptr);
         }},
        {"GetMessageA",
         [] {
             MSG msg;
             GetMessageA(&msg, nullptr, 0, 0);
         }},
    };
    // Each case runs in a child process, so forgetting the backend there leaves this process's own
    // in place and nothing has to be installed again.
    for (const Case& c : cases)
        EXPECT_DEATH(
            {
                platform::forget_backend();
                c.make();
            },
            std::string("^morvane: ") + c.call + " needs a backend")
            << c.call;
}

TEST_F(Win32, PriorityClassNeedsAProcessHandle) {
    // Static, because a lambda that captures nothing is what converts to the thread's function
    // pointer. The loop at the end waits until the thread has run.
    static std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = true;
            return 0;
        },
        nullptr, 0, nullptr);
    EXPECT_FALSE(SetPriorityClass(thread, HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    while (!ran) Sleep(0);
}

// Builds an icon file of one 32-bit image: a 6-byte header, a 16-byte entry, a 40-byte bitmap
// header, the pixels and a one-bit mask. All numbers are little-endian. For size 16 that is 6 + 16
// + 40 + 1024 + 64 = 1150 bytes.
std::vector<unsigned char> icon_file(int size, uint32_t top_left, uint32_t bottom_left) {
    std::vector<unsigned char> out;
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // Mask rows are padded to whole 4-byte words: 16 pixels need 2 bytes but take 4, so 16 rows
    // take 64.
    uint32_t pixels = size * size * 4, mask = ((size + 31) / 32) * 4 * size;
    put16(0);
    put16(1);
    put16(1);
    out.push_back(uint8_t(size));
    out.push_back(uint8_t(size));
    out.push_back(0);
    out.push_back(0);
    put16(1);
    put16(32);
    put32(40 + pixels + mask);
    // The image starts right behind the header and the single entry, 6 + 16 bytes in; a second
    // entry would move it.
    put32(22);
    put32(40);
    put32(size);
    // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
    // height.
    put32(size * 2);
    put16(1);
    put16(32);
    put32(0);
    put32(pixels + mask);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Rows are stored from the bottom up, so bottom_left is the first pixel written and top_left
    // opens the last row.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put32(x == 0 && y == 0 ? top_left : x == 0 && y == size - 1 ? bottom_left : 0);
    out.resize(out.size() + mask);
    return out;
}

TEST(Icon, LargestEntryTopRowFirst) {
    auto file = icon_file(16, 0xFF112233, 0x80445566);
    platform::IconImage image;
    ASSERT_TRUE(platform::decode_icon(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.argb[0], 0xFF112233u);
    // Index 240 starts the last of 16 rows, so the decoder must have turned the picture over. The
    // half-transparent colour must also come through with its channels unchanged.
    EXPECT_EQ(image.argb[15 * 16], 0x80445566u);
    // This leaves 850 of 1150 bytes, which ends within the pixels while the entry still promises
    // 1128 bytes of image.
    file.resize(file.size() - 300);
    EXPECT_FALSE(platform::decode_icon(file.data(), file.size(), image)) << "cut short";
}

}  // namespace
