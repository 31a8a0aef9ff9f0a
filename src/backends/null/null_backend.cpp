// The null backend: the smallest table that runs the show, and the one to
// copy for a new system; each slot below says what a real system puts there.
// It shows nothing and hears nothing: the window calls have no window to
// act on, no key ever comes, the frames are held to the show's 60 Hz pace
// and dropped, the sound is taken at the pace it would play on the system's
// clock and dropped (the kit's silent output), and a message box is its line
// on standard error. It leaves to the stand-in all that a backend may leave
// empty: the clock, sleeps and threads are the system's, the display 5-6-5
// with rows packed, surfaces never lost, nobody listening to
// OutputDebugStringA, the mixer at its priority.
#include "backends/null/null_backend.h"

#include <algorithm>

#include "kit/silent_output.h"
#include "standin/frame_pacing.h"

namespace {

platform::FramePacer pacer;

// A real system opens its window here, hidden until show_window; false
// where it cannot (the program then ends with status 1).
bool create_window(const char*, int, int) {
    pacer = platform::FramePacer{};
    return true;
}
void show_window(bool) {}
void destroy_window() {}  // and the pointer shows again
void set_window_icon(const unsigned char*, size_t) {}
void set_cursor_visible(bool) {}

// A real system posts here what came since the last look: post_key,
// post_close, window_focus (backend.h).
void pump_events() {}

// A real system waits on its own input, waking at the first; here nothing
// ever comes, and a wait is a sleep. Returning early is no fault: a wait
// without end sleeps in steps.
bool wait_for_input(DWORD milliseconds) {
    constexpr DWORD longest_sleep_ms = 10;
    if (milliseconds > 0) Sleep(std::min(milliseconds, longest_sleep_ms));
    return false;
}

// A real system shows the frame after the hold, on its next refresh.
void present(const platform::Frame&, bool) { pacer.hold(); }
// A real system gives the desktop back here: the full screen leaves.
void display_released(const platform::Frame&) {}

void message_box(const char* text, const char* caption, UINT) { platform::print_box(caption, text); }

}  // namespace

namespace platform {

const Backend& null_backend() {
    static const Backend calls{
        .create_window = create_window,
        .show_window = show_window,
        .destroy_window = destroy_window,
        .set_window_icon = set_window_icon,
        .set_cursor_visible = set_cursor_visible,
        .pump_events = pump_events,
        .wait_for_input = wait_for_input,
        .counter = nullptr,
        .sleep = nullptr,
        .run_thread = nullptr,
        .display_565 = nullptr,
        .pitch_padding_bytes = nullptr,
        .present = present,
        .display_released = display_released,
        .surface_restored = nullptr,
        .message_box = message_box,
        .debug_text = nullptr,
        .audio_open = silent_output::open,
        .audio_start = silent_output::start,
        .audio_stop = silent_output::stop,
        .audio_catch_up = silent_output::catch_up,
        .audio_close = silent_output::close,
        .audio_lost = nullptr,
        .raise_thread_priority = nullptr,
    };
    return calls;
}

}  // namespace platform
