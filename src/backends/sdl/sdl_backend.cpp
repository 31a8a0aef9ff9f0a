// The SDL2 backend of the real program. What it does: a full-screen window
// on the desktop, or an ordinary one (sdl::show_in_a_window), showing the
// 640×480 picture letter-boxed at the 60 frames a second of the program's
// display mode (screen.h); the keyboard as virtual-key messages with the
// keypad as Windows sends it, Alt+Enter and F11 kept for the screen (keys.h);
// focus changes as activations; message boxes that Return and Escape close,
// each also a line on standard error (boxes.h); SIGINT and SIGTERM as the
// window's close, ending a box that is up (stop_signals.h, box_guard.h); the
// window destroyed by another X client as closed too (window_loss.h); sound
// through SDL's device, given up when it goes and opened again when one
// comes (sound.h); the program's waits for input on SDL's.
// It leaves to the stand-in: the clock, sleeps and threads (the system's
// own). It does not: show 1-5-5-5 (the display is always 5-6-5), pad rows,
// lose surfaces, fail calls on demand, replace resources, or listen to
// OutputDebugStringA. It refuses to open a window on a video driver that
// shows nothing (SDL's off-screen and dummy drivers) unless that driver was
// asked for.
#include "backends/sdl/sdl_backend.h"

#include <SDL.h>

// The oldest SDL with every call made here; the newest of them is
// SDL_strcasestr (2.26), which finds the video driver that was asked for.
// The build's check of the SDL2 package asks for the same version.
#if !SDL_VERSION_ATLEAST(2, 26, 0)
#error "The SDL backend needs SDL 2.26 or newer, for SDL_strcasestr (and 2.0.9's SDL_THREAD_PRIORITY_TIME_CRITICAL)"
#endif

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "backends/sdl/boxes.h"
#include "backends/sdl/keys.h"
#include "backends/sdl/screen.h"
#include "backends/sdl/sound.h"
#include "backends/sdl/stop_signals.h"
#include "backends/sdl/window_loss.h"
#include "standin/frame_pacing.h"

namespace {

// Everything the backend holds besides its sound device: the command
// line's choice, the window, and the show's 60 Hz timeline.
struct SdlState {
    // The show in a window, `window_scale` times the picture (0: the
    // largest whole multiple that fits the desktop).
    bool start_in_window = false;
    int window_scale = 0;
    sdl::Screen screen;
    platform::FramePacer pacer;
};
SdlState state;

// Without a display SDL quietly falls back on a driver that shows nothing;
// the show would then run unseen. Such a driver counts only when asked for.
bool shows_on_a_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const char* invisible[] = {"offscreen", "dummy", "evdev"};
    bool seen = std::none_of(std::begin(invisible), std::end(invisible),
                             [&](const char* name) { return SDL_strcasecmp(driver, name) == 0; });
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return seen || (asked && SDL_strcasestr(asked, driver));
}

bool create_window(const char* title, int width, int height) {
    sdl::catch_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        sdl::start_failed(title, "no display to open a window on");
        return false;
    }
    // SDL ends a round of polling at a marker that it queues behind the
    // input it has, and the next round would end at it before the input
    // that came since. Without the marker every poll takes all there is.
    SDL_EventState(SDL_POLLSENTINEL, SDL_IGNORE);
    if (!shows_on_a_display()) {
        std::fprintf(stderr,
                     "morvane: there is no display to show on here (no X11 or Wayland session, no "
                     "console display); to record the show to a video instead: morvane --record morvane.mp4\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    state.pacer = platform::FramePacer{};
    return sdl::open_screen(state.screen, title, width, height, state.start_in_window, state.window_scale);
}

void show_window(bool visible) { sdl::show_screen(state.screen, visible); }
void destroy_window() { sdl::close_screen(state.screen); }
void set_window_icon(const unsigned char* ico, size_t size) { sdl::set_screen_icon(state.screen, ico, size); }

void set_cursor_visible(bool visible) {
    state.screen.cursor_hidden = !visible;
    sdl::update_cursor(state.screen);
}

void key_down(const SDL_KeyboardEvent& key) {
    if (sdl::switches_screen(key.keysym)) {
        if (!key.repeat) sdl::switch_screen(state.screen);
    } else if (WPARAM virtual_key = sdl::virtual_key(key.keysym)) {
        platform::post_key(virtual_key, key.keysym.scancode, key.repeat != 0);
    }
}

void window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: platform::window_focus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: platform::window_focus(false); break;
        case SDL_WINDOWEVENT_ENTER: sdl::update_cursor(state.screen); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED: sdl::redraw(state.screen); break;
        default: break;
    }
}

void pump_events() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: platform::post_close(); break;
            case SDL_KEYDOWN: key_down(event.key); break;
            case SDL_MOUSEMOTION: sdl::update_cursor(state.screen); break;
            case SDL_WINDOWEVENT: window_event(event.window); break;
            case SDL_AUDIODEVICEADDED:
                if (!event.adevice.iscapture) platform::sound_device_arrived();
                break;
            default: break;
        }
    }
    // A stop signal, or the window's loss, closes the window: the show ends in order.
    if (sdl::take_stop_request()) platform::post_close();
    if (sdl::take_window_loss()) platform::post_close();
}

// The waiting loops' waits of a millisecond sleep: SDL's own wait for input
// pumps its events and looks at the X connection first, which cost the
// show's waits twice the processor time of a sleep, and the next look
// finds the input all the same. A longer wait is SDL's, which wakes at any
// event; one without end looks again every 10 ms (a stop signal is seen at
// the next look).
bool wait_for_input(DWORD milliseconds) {
    constexpr DWORD longest_sleep_ms = 10;
    if (milliseconds == 0) return false;
    if (milliseconds < longest_sleep_ms || !SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Delay(std::min(milliseconds, longest_sleep_ms));
        return false;
    }
    return SDL_WaitEventTimeout(nullptr, longest_sleep_ms) == 1;
}

// The frame is made ready, then held until its slot on the show's 60 Hz
// timeline; a renderer that waits for the vertical blank then puts it on the
// desktop's next refresh. A renderer's wait alone would pace the show to the
// desktop's rate, or not at all where it does not wait.
void present(const platform::Frame& frame, bool) {
    sdl::draw_frame(state.screen, frame);
    state.pacer.hold();
    sdl::show_drawn(state.screen);
}

// The desktop comes back, and with it any box the failure shows next.
void display_released(const platform::Frame&) { sdl::give_desktop_back(state.screen); }

// A box that comes while the show still covers the desktop (the sound's)
// stays above the window instead of opening unseen behind it.
void message_box(const char* text, const char* caption, UINT type) {
    platform::print_box(caption, text);
    SDL_Window* over = sdl::screen_shown(state.screen) ? state.screen.window : nullptr;
    sdl::show_box(text, caption, type & MB_ICONERROR, over);
}

}  // namespace

namespace sdl {

void show_in_a_window(int scale) {
    state.start_in_window = true;
    state.window_scale = scale;
}

}  // namespace sdl

namespace platform {

// Surfaces are never lost here (the memory stays as it was), nobody listens
// to OutputDebugStringA, and the device pulls its sound on its own.
const Backend& sdl_backend() {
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
        .audio_open = sdl::sound_open,
        .audio_start = sdl::sound_start,
        .audio_stop = sdl::sound_stop,
        .audio_catch_up = nullptr,
        .audio_close = sdl::sound_close,
        .audio_lost = sdl::sound_lost,
        .raise_thread_priority = sdl::raise_thread_priority,
    };
    return calls;
}

}  // namespace platform
