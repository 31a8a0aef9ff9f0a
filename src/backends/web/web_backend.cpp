// The web backend: the show in a web page, the program compiled to
// WebAssembly with threads and run on a worker of its own, with its blocking
// loops as they are (Emscripten's PROXY_TO_PTHREAD). The page (page/) owns
// the canvas, the keyboard, the dialog and the sound's worklet; the program
// meets it in shared memory (page_shared.h) and, rarely, through a call
// that the browser's main thread runs (page_calls.js).
//
// What it does: frames converted to the canvas's bytes and handed over at
// the show's own 60 Hz, each held until its slot (frame_pacing.h) and then
// until the page has drawn it, so that a display's refresh of 60, 120 or
// 144 Hz shows every frame once; keys as WM_KEYDOWN with Windows' virtual
// keys, auto-repeats and the keypad's arrows as the page made them; the
// page's focus as activation; the window's title and icon as the page's;
// the pointer hidden over the canvas; a message box as a dialog on the page
// that MessageBoxA waits for, its text also a line on the console; the
// sound through an AudioWorklet (web_sound.cpp); the names of the scenes on
// the console, with the song's time heard. The show's waits for input sleep
// until the page signals some, so that a page standing still costs next to
// nothing.
// It leaves to the stand-in: the clock, sleeps and threads (Emscripten's, on
// web workers). It does not: show 1-5-5-5 (the display is always 5-6-5), pad
// rows, lose surfaces, fail calls on demand, replace resources, close the
// window (a page has no close of its own; the tab's close ends everything),
// or raise the mixer's priority (a page has none to give).
#include "backends/web/web_backend.h"

#include <emscripten/threading.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "backends/web/page.h"
#include "backends/web/web_sound.h"
#include "standin/frame_pacing.h"
#include "standin/ico.h"
#include "standin/pixel_colours.h"

namespace {

using web::PageShared;
using web::shared;

// The page has not drawn a frame within this time (its main thread is busy
// or throttled): the show goes on without it.
constexpr double longest_draw_wait_ms = 3 * 1000.0 / platform::refresh_hz;
// A wait for input without end looks again this often.
constexpr double longest_input_wait_ms = 10;
// A box's wait looks again this often, should a wake go astray.
constexpr double box_wait_ms = 100;

// Everything the backend holds besides the page's own.
struct WebState {
    bool focused = true;  // as the window is when it is shown
    platform::FramePacer pacer;
    int32_t runs_started = 0;
};
WebState web_state;

bool create_window(const char* title, int width, int height) {
    if (width != web::frame_width || height != web::frame_height) return false;
    web_state = WebState{.runs_started = web_state.runs_started};
    morvane_page_set_title(title);
    return true;
}

void show_window(bool visible) { morvane_page_show_canvas(visible); }

void destroy_window() { morvane_page_show_canvas(false); }

void set_window_icon(const unsigned char* ico, size_t size) {
    platform::IconImage icon;
    if (platform::decode_icon(ico, size, icon)) morvane_page_set_icon(icon.argb.data(), icon.width, icon.height);
}

void set_cursor_visible(bool visible) { morvane_page_set_cursor(visible); }

// The keys the page has put into the ring since the last look, and a change
// of the page's focus.
void pump_events() {
    PageShared& page = shared();
    int32_t written = page[web::keys_written];
    int32_t taken = page[web::keys_taken];
    for (; taken != written; ++taken) {
        const int32_t* key = page.keys[static_cast<uint32_t>(taken) % web::key_ring_size];
        // The page's lParam holds the scan code in bits 16 to 23 and the repeat in bit 30.
        platform::post_key(static_cast<WPARAM>(key[0]), (key[1] >> 16) & 0xFF, (key[1] >> 30) & 1);
    }
    page[web::keys_taken] = taken;
    bool focused = page[web::focused] != 0;
    if (focused != web_state.focused) {
        web_state.focused = focused;
        platform::window_focus(focused);
    }
}

// Sleeps until the page signals input (a key, a change of focus) or the
// time is up; at once when input came since pump_events last looked.
bool wait_for_input(DWORD milliseconds) {
    if (milliseconds == 0) return false;
    PageShared& page = shared();
    int32_t signal = page[web::input_signal];
    if (page[web::keys_written] != page[web::keys_taken] || (page[web::focused] != 0) != web_state.focused) return true;
    web::wait_on(web::input_signal, signal, std::min<double>(milliseconds, longest_input_wait_ms));
    return page[web::input_signal] != signal;
}

// The frame in the canvas's bytes (red first, opaque), in the colours of the
// program's screenshots.
void convert(const platform::Frame& frame, uint32_t* out) {
    for (int y = 0; y < frame.height; ++y, out += frame.width) {
        const uint16_t* row = frame.row(y);
        for (int x = 0; x < frame.width; ++x) {
            uint32_t rgb = platform::rgb_of(row[x], frame.is565);
            out[x] = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
        }
    }
}

// Takes a frame buffer from the page, which holds it only while it copies.
void lock_frame(web::Word lock) {
    PageShared& page = shared();
    for (;;) {
        int32_t expected = web::frame_free;
        if (page[lock].compare_exchange_strong(expected, web::frame_writing)) return;
        web::wait_on(lock, expected, 1);
    }
}

// The frame goes into the buffer that the page is not showing, is held
// until its slot on the show's 60 Hz timeline, handed to the page, and then
// waited for until the page's next refresh has drawn it, as a renderer
// that waits for the vertical blank would. A hidden page draws nothing and
// is not waited for.
void present(const platform::Frame& frame, bool changed) {
    if (frame.width != web::frame_width || frame.height != web::frame_height)
        platform::misuse("the web backend was handed a frame of another size");
    PageShared& page = shared();
    int buffer = 1 - page[web::newest_frame];
    if (changed) {
        web::Word lock = buffer ? web::frame_lock_1 : web::frame_lock_0;
        lock_frame(lock);
        convert(frame, page.frames[buffer]);
        page[lock] = web::frame_free;
        web::wake(lock);
    }
    web_state.pacer.hold();
    if (!changed) return;
    page[web::newest_frame] = buffer;
    int32_t number = ++page[web::frames_published];
    web::wake(web::frames_published);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(longest_draw_wait_ms);
    while (page[web::visible] != 0) {
        int32_t drawn = page[web::frames_drawn];
        if (web::counted_since(drawn, number) >= 0) break;
        double left = std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        web::wait_on(web::frames_drawn, drawn, left);
    }
}

// The full screen gives way to the page, as leaving DirectDraw's exclusive
// mode gives the desktop back; the last frame stays on the canvas.
void display_released(const platform::Frame&) { morvane_page_display_released(); }

// MessageBoxA waits until the viewer has closed the page's dialog.
void message_box(const char* text, const char* caption, UINT type) {
    platform::print_box(caption, text);
    PageShared& page = shared();
    page[web::box_open] = 1;
    morvane_page_show_box(text, caption, (type & MB_ICONERROR) != 0);
    while (page[web::box_open] != 0) web::wait_on(web::box_open, 1, box_wait_ms);
}

void debug_text(const char* text) { morvane_page_debug_text(text, web::sound_heard_seconds()); }

}  // namespace

namespace web {

void wait_for_start() {
    PageShared& page = shared();
    for (;;) {
        int32_t requests = page[start_requests];
        if (requests != web_state.runs_started) {
            web_state.runs_started = requests;
            return;
        }
        wait_on(start_requests, requests, INFINITY);
    }
}

// The program leaves its window to the end of its process, as a Windows
// program may: the run's end is that end here.
void show_ended(int status) { morvane_page_show_ended(status); }

}  // namespace web

namespace platform {

// The clock, sleeps and threads are Emscripten's; surfaces are never lost;
// the mixer's priority stays as it is; the device pulls on a thread of its
// own.
const Backend& web_backend() {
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
        .debug_text = debug_text,
        .audio_open = web::sound_open,
        .audio_start = web::sound_start,
        .audio_stop = web::sound_stop,
        .audio_catch_up = nullptr,
        .audio_close = web::sound_close,
        .audio_lost = nullptr,
        .raise_thread_priority = nullptr,
    };
    return calls;
}

}  // namespace platform
