// The window procedure, the message pump and the shell's run from start-up
// to shutdown, on the virtual-time backend.
#include "display/pictures.h"
#include "music/xm_fixture.h"
#include "support.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"

namespace {

using test::Box;
using test::boxes;

class Shell : public test::Fresh {};

int cursor_count() {
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

LRESULT send(UINT message, WPARAM wparam) { return window_procedure(main_window, message, wparam, 0); }

TEST_F(Shell, KeysChangeTheSpeedsOncePerKeyDown) {
    test::open_window();
    struct Case {
        WPARAM key;
        double angle, depth;
    };
    for (Case c : {Case{VK_LEFT, 0.2, 0}, Case{VK_RIGHT, -0.2, 0}, Case{VK_UP, 0, 0.2}, Case{VK_DOWN, 0, -0.2},
                   Case{VK_SPACE, 0, 0}, Case{'A', 0, 0}}) {
        angle_speed = depth_speed = 0;
        send(WM_KEYDOWN, c.key);
        send(WM_KEYDOWN, c.key);  // an auto-repeat
        EXPECT_DOUBLE_EQ(angle_speed, c.angle) << c.key;
        EXPECT_DOUBLE_EQ(depth_speed, c.depth) << c.key;
    }
    EXPECT_FALSE(escape_flag);
    send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(escape_flag);
    EXPECT_FALSE(abort_flag);
}

TEST_F(Shell, ActivationHidesAndShowsTheCursorOnlyWhileManaged) {
    test::open_window();
    send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(cursor_count(), 0) << "not managed yet";
    cursor_managed = true;
    struct Case {
        WPARAM state;
        int count;
    };
    for (Case c : {Case{WA_ACTIVE, -1}, Case{WA_CLICKACTIVE, -1}, Case{0x10001, -1}, Case{WA_INACTIVE, 0},
                   Case{0x10000, 0}, Case{WA_ACTIVE, -1}}) {
        send(WM_ACTIVATE, c.state);
        EXPECT_EQ(cursor_count(), c.count) << std::hex << c.state;
    }
}

TEST_F(Shell, ClosingTheWindowStopsTheShowAndPostsQuit) {
    test::open_window();
    PostMessageA(main_window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(poll_messages());  // WM_CLOSE → DefWindowProcA → WM_DESTROY
    EXPECT_TRUE(abort_flag);
    EXPECT_TRUE(virtual_time::window().destroyed);
    EXPECT_TRUE(poll_messages()) << "WM_QUIT is taken";
    EXPECT_FALSE(poll_messages());
}

TEST_F(Shell, PendingQuitIsTakenWithoutDispatch) {
    test::open_window();
    PostQuitMessage(0);
    EXPECT_TRUE(poll_messages());
    EXPECT_FALSE(abort_flag) << "the shell never ends on WM_QUIT itself";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Shell, PollTakesOneMessageAtATime) {
    test::open_window();
    EXPECT_FALSE(poll_messages());
    PostMessageA(main_window, WM_KEYDOWN, VK_UP, 0);
    PostMessageA(main_window, WM_KEYDOWN, VK_UP, 0);
    EXPECT_TRUE(poll_messages());
    EXPECT_DOUBLE_EQ(depth_speed, 0.1);
    EXPECT_TRUE(poll_messages());
    EXPECT_FALSE(poll_messages());
    EXPECT_DOUBLE_EQ(depth_speed, 0.2);
}

// The waits for input that the pump makes, through the backend's one wait.
std::vector<DWORD> waits;

// A waiting loop waits for input from its ninth empty look in a row on, a
// millisecond at each look; a message or a frame's start counts afresh. What
// poll_messages returns, and the look at which a key is seen, stay as they
// are without the waits.
TEST_F(Shell, AWaitingLoopWaitsForInputFromItsNinthEmptyLook) {
    platform::Backend counting = platform::backend();
    counting.wait_for_input = [](DWORD milliseconds) {
        if (milliseconds > 0) waits.push_back(milliseconds);
        return false;
    };
    platform::use_backend(counting);
    waits.clear();
    test::open_window();
    auto looks = [](int n) {
        for (int i = 0; i < n; ++i) EXPECT_FALSE(poll_messages());
    };
    looks(8);
    EXPECT_TRUE(waits.empty()) << "the first eight look without waiting";
    looks(3);
    EXPECT_EQ(waits, (std::vector<DWORD>{1, 1, 1}));
    PostMessageA(main_window, WM_KEYDOWN, VK_UP, 1);
    depth_speed = 0;
    EXPECT_TRUE(poll_messages()) << "seen at the next look";
    EXPECT_DOUBLE_EQ(depth_speed, 0.1);
    waits.clear();
    looks(8);
    count_looks_afresh();
    looks(8);
    EXPECT_TRUE(waits.empty()) << "a message and a frame's start each count afresh";
    virtual_time::install();
}

TEST_F(Shell, GuardedStepsOnlyEverStopTheShow) {
    test::open_window();
    static int runs;
    runs = 0;
    guarded([] { return ++runs, false; });
    EXPECT_FALSE(abort_flag);
    // The window is closed while the step runs; the step itself goes on to
    // its end and reports no failure.
    guarded([] {
        ++runs;
        PostMessageA(main_window, WM_CLOSE, 0, 0);
        poll_messages();
        return false;
    });
    EXPECT_TRUE(abort_flag) << "the step's false result kept the stop";
    guarded([] { return ++runs, false; });
    EXPECT_EQ(runs, 2) << "no step runs once the show is stopped";
    abort_flag = false;
    guarded([] { return ++runs, true; });
    EXPECT_TRUE(abort_flag);
}

// A whole run of the program on the virtual-time backend, with a short song
// so that the scenes paced on its orders come quickly.
class Run : public test::Fresh {
protected:
    void TearDown() override {
        restart_precalc();
        test::Fresh::TearDown();
    }
    int run() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW); }
    void precalc_finished_already() { precalc_state = PrecalcState{precalc_finished, 0}; }
    // The drop-in waits for order 4, the title for order 10, the zoomer ends
    // after order 31.
    void short_song(int order_ms) { virtual_time::set_resource(158, fixture::short_song(order_ms)); }
    void expect_shut_down() {
        EXPECT_TRUE(precalc_done);
        EXPECT_FALSE(front_surface);
        EXPECT_EQ(virtual_time::live_surfaces(), 0);
        EXPECT_FALSE(cursor_managed);
        EXPECT_TRUE(virtual_time::window().cursor_visible);
        EXPECT_FALSE(virtual_time::audio_output_open());
        WNDCLASSA again{};
        again.lpfnWndProc = window_procedure;
        again.lpszClassName = "morvane v1.00";
        EXPECT_NE(RegisterClassA(&again), 0) << "the class was unregistered";
    }
    // The last closing picture, doubled, as it stands on screen at the end.
    static bool last_picture_on_screen() {
        std::vector<uint16_t> picture(320 * 240);
        if (load_tga_resource(135, picture.data(), 320, 240)) return false;
        widen_555(picture.data(), 320 * 240);
        auto screen = virtual_time::screen();
        for (int y = 0; y < 478; ++y)
            for (int x = 0; x < 640; ++x)
                if (screen[y * 640 + x] != picture[y / 2 * 320 + x / 2]) return false;
        return true;
    }
};

TEST_F(Run, PlaysEveryScene) {
    precalc_finished_already();
    short_song(400);  // the zoomer comes after order 31 has passed: one frame, then the ending
    EXPECT_EQ(run(), 0);
    auto window = virtual_time::window();
    EXPECT_EQ(window.title, "morvane v1.00");
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(abort_flag);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(last_picture_on_screen()) << "the ending ran to its last picture";
    // Sunrise (about 11 s), the drop-in's unrolling (3 s), the ending (3 × 7.25 s).
    EXPECT_GT(virtual_time::now_ms(), 11000 + 3000 + 21750);
    expect_shut_down();
}

TEST_F(Run, KeysPressedBeforeTheZoomerAreNotLost) {
    precalc_finished_already();
    short_song(400);
    virtual_time::script_key(0, VK_UP);
    virtual_time::script_key(0, VK_LEFT);
    EXPECT_EQ(run(), 0);
    // The zoomer ran only a few 2 ms steps, whose drifts add 0.00025 each.
    EXPECT_NEAR(depth_speed, 0.1, 0.02);
    EXPECT_NEAR(angle_speed, 0.1, 0.01);
}

TEST_F(Run, EscapeInTheZoomerStillShowsTheEnding) {
    precalc_finished_already();
    short_song(2000);  // the title ends at 20 s, the zoomer at 64 s
    virtual_time::script_key(30000, VK_ESCAPE);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(abort_flag);
    EXPECT_TRUE(last_picture_on_screen()) << "the Escape that ended the zoomer did not cut the ending short";
    EXPECT_LT(virtual_time::now_ms(), 64000);
}

// Keys pressed faster than the title takes them are still queued when it
// ends; an Escape among them was pressed before the zoomer and ends the show.
TEST_F(Run, EscapeStillQueuedWhenTheTitleEndsEndsTheShow) {
    precalc_finished_already();
    short_song(2000);  // the title ends at 20 s
    for (int i = 0; i < 300; ++i) virtual_time::script_key(19500, VK_UP);
    virtual_time::script_key(19500, VK_ESCAPE);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(abort_flag);
    EXPECT_LT(virtual_time::now_ms(), 21000) << "no zoomer, no ending";
    EXPECT_NEAR(depth_speed, 30.0, 1e-9) << "every key before it was taken";
}

TEST_F(Run, EscapeOrCloseInTheTitleEndsTheShow) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "escape");
        test::reset_program();
        precalc_finished_already();
        short_song(2000);
        if (close)
            virtual_time::script_close(16000);
        else
            virtual_time::script_key(16000, VK_ESCAPE);
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(abort_flag);
        EXPECT_LT(virtual_time::now_ms(), 17000) << "no zoomer, no ending";
        EXPECT_EQ(virtual_time::window().destroyed, close);
        expect_shut_down();
        restart_precalc();
    }
}

TEST_F(Run, FailedDisplaySkipsTheShowButShutsDown) {
    precalc_finished_already();
    virtual_time::fail_call(virtual_time::Call::SetDisplayMode, 1, DDERR_INVALIDMODE);
    EXPECT_EQ(run(), 1) << "a failure";
    EXPECT_TRUE(abort_flag);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].caption, "DX-Error");
    EXPECT_EQ(boxes()[1].caption, "Fehler");
    expect_shut_down();
}

TEST_F(Run, NoWindowMeansExitStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            virtual_time::fail_call(virtual_time::Call::CreateWindow, 1, 1);
            run();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
