// What a backend gives the stand-in for Windows and DirectDraw: one table of
// calls, chosen as the first line of main (platform::use_backend). Program
// code never includes this file. A new backend starts as a copy of the null
// one (src/backends/null/), which fills what it must and nothing more.
//
// The rules of a backend:
//
// - The table. use_backend checks it: a slot that must be filled and is
//   empty stops the program with one line naming it ("morvane: the backend
//   leaves present empty"). The stand-in keeps a copy of its own with its
//   defaults in the slots a backend may leave empty (each says which), so
//   that a backend fills only what its system has.
// - Threads: the program's main thread makes every call but these: counter
//   and sleep come from any thread (the precomputation's, the mixer's), and
//   raise_thread_priority from the kit's mixing thread. The device's pull,
//   handed over by audio_start, runs on the device's thread or inside
//   audio_catch_up.
// - Input: pump_events takes what the system has in one go and posts it,
//   keys through post_key (WM_KEYDOWN with the virtual key, the scan code
//   and the repeat bit), the window's close through post_close (WM_CLOSE,
//   which ends the show in order), and the focus through window_focus,
//   never as WM_ACTIVATE of its own: the stand-in sends that when the
//   window's activation changes. wait_for_input is all the waiting the
//   stand-in does for input: the program's waiting loops wait through it a
//   millisecond at a time (MsgWaitForMultipleObjects), GetMessageA without
//   a time limit, and a PeekMessageA that finds the queue empty for no time
//   at all (a look, which returns at once on a real system).
// - The window: one at a time; a second one asked for while one is open
//   stops the program with a line, in the stand-in, as a second sound device
//   does. From destroy_window on, the stand-in makes no call for the window
//   (show_window, set_window_icon, set_cursor_visible, display_released)
//   until a window is created again: a backend needs no guard of its own,
//   and shows the pointer when its window goes. present still comes at
//   every flip, which keeps the display's pace with a window or without
//   (a scene may draw a frame after the window's close): held to its slot,
//   the frame shows where there is a window to show it in.
// - The display: present and display_released get a 16-bit frame of the
//   display's size (640×480) that stays valid only for the call. A backend
//   holds each frame to its slot on the show's 60 Hz timeline with a
//   FramePacer (frame_pacing.h); only the virtual-time one differs, as its
//   display refreshes on a grid of its own clock. Where the system takes the display away
//   (exclusive full screen given up with the focus), the backend says so
//   through set_display_away: the surfaces are lost then, and restores
//   refused until it is back, as DirectDraw's are; no other way loses them.
// - Boxes: message_box shows one and returns once it is closed; print_box
//   puts its text on standard error as one line, for a backend whose boxes
//   a log would not otherwise hold.
// - Sound: one device at a time, as the kit opens it. A device can go while
//   it plays (its stream fails, it is unplugged, its sound server goes
//   away): audio_lost says so, and the stand-in then stops and closes it,
//   takes the song on the clock at the pace it would play, and opens the
//   default device again about once a second, or at once when the backend
//   passes on the system's notice that a device came (sound_device_arrived).
//   It looks at every look into the message queue and whenever the kit
//   asks for the song's position, on the main thread; the pull then runs
//   there while no device plays.
// - Before main has chosen a backend, the stand-in answers by itself what
//   Windows answers before WinMain (the clock, sleeps, threads, the module
//   handle, the resources); a call that needs a backend stops the program
//   with a line naming it.
//
// Adding a backend: one folder under src/backends/ with one table, one
// library in src/CMakeLists.txt, one line where src/entry/ chooses it, and
// its table in the conformance test (tests/backends/).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "kit/sound_output.h"
#include "standin/resource_table.h"

namespace platform {

// The performance counter's frequency, as Windows reports it on today's
// machines: counts of 100 ns, whatever the backend.
constexpr int64_t counts_per_second = 10'000'000;

// The kit's pull (kit/sound_output.h): fills `count` 16-bit stereo frames.
using AudioPull = sound_output::Pull;

// A frame of the display: 16-bit pixels, rows `pitch_bytes` apart.
struct Frame {
    const uint16_t* pixels;
    int pitch_bytes;
    int width;
    int height;
    bool is565;

    const uint16_t* row(int y) const {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                 static_cast<size_t>(y) * pitch_bytes);
    }
};

struct Backend {
    // The window. False from create_window when none can be had (the
    // program then ends with status 1).
    bool (*create_window)(const char* title, int width, int height);
    void (*show_window)(bool visible);
    void (*destroy_window)();
    void (*set_window_icon)(const unsigned char* ico, size_t size);
    void (*set_cursor_visible)(bool visible);  // over the window

    // Moves the system's pending input into the message queue.
    void (*pump_events)();
    // Returns once input has come, or may have come (true), or `milliseconds`
    // have passed (false; INFINITE: no time limit); 0 only looks, and returns
    // at once. Returning early is never wrong: the next look into the queue
    // pumps what came.
    bool (*wait_for_input)(DWORD milliseconds);

    // May be empty: the system's steady clock. The performance counter, in
    // counts_per_second.
    int64_t (*counter)();
    // May be empty: a real sleep.
    void (*sleep)(DWORD milliseconds);
    // May be empty: a detached std::thread. Runs `body` on a new thread of
    // its own, never joined (CreateThread).
    void (*run_thread)(std::function<void()> body);

    // May be empty: 5-6-5. The display's pixel format.
    bool (*display_565)();
    // May be empty: 0, rows packed. Bytes added to every surface row beyond
    // its pixels.
    int (*pitch_padding_bytes)();
    // Shows the primary surface, held until the display's next refresh slot
    // (frame_pacing.h). `changed` is false when the frame is the one
    // presented last time.
    void (*present)(const Frame& frame, bool changed);
    // The primary surface is about to go; its last frame stays on screen. The
    // display is no longer the program's: the full-screen window gives way to
    // the desktop, as leaving DirectDraw's exclusive mode does.
    void (*display_released)(const Frame& last);
    // May be empty: the memory keeps its pixels. A lost surface has been
    // restored; its memory is undefined now, as after a driver's restore, and
    // the backend may fill it (`pitch_bytes` apart, `width` pixels a row).
    void (*surface_restored)(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565);

    void (*message_box)(const char* text, const char* caption, UINT type);
    // May be empty: nobody listens. A line of OutputDebugStringA: the
    // program names the scene it starts.
    void (*debug_text)(const char* text);

    // Sound output: one stream of 16-bit stereo frames. The device takes its
    // sound through a pull (AudioPull), from a thread of its own or, where
    // it does not, inside audio_catch_up; pulls happen only between
    // audio_start and audio_stop. Opens the device, silent. `latency_frames`
    // receives how many frames a pull hands over ahead of the sound that is
    // heard when the pull returns. Fails while no device is there.
    bool (*audio_open)(int rate, int* latency_frames);
    void (*audio_start)(AudioPull pull, void* context);
    void (*audio_stop)();  // when this returns, no pull is running or will run
    // May be empty: the device pulls on a thread of its own. Lets the device
    // take all the sound it has played by now.
    void (*audio_catch_up)();
    void (*audio_close)();
    // May be empty: the device plays until it is closed. True once the open
    // device has stopped for good (its stream failed, it was removed, its
    // server went away); asked on the main thread, between audio_start and
    // audio_stop.
    bool (*audio_lost)();
    // May be empty: the mixer keeps its priority. The calling thread (the
    // mixer) runs at the highest priority it can get.
    void (*raise_thread_priority)();
};

// The slots a backend must fill, in the table's order, and those it may
// leave empty for the stand-in's default.
// clang-format off
#define MORVANE_MUST_FILL(SLOT)                                                                           \
    SLOT(create_window) SLOT(show_window) SLOT(destroy_window) SLOT(set_window_icon)                      \
    SLOT(set_cursor_visible) SLOT(pump_events) SLOT(wait_for_input) SLOT(present) SLOT(display_released)  \
    SLOT(message_box) SLOT(audio_open) SLOT(audio_start) SLOT(audio_stop) SLOT(audio_close)
#define MORVANE_MAY_LEAVE_EMPTY(SLOT)                                                                     \
    SLOT(counter) SLOT(sleep) SLOT(run_thread) SLOT(display_565) SLOT(pitch_padding_bytes)                \
    SLOT(surface_restored) SLOT(debug_text) SLOT(audio_catch_up) SLOT(audio_lost)                         \
    SLOT(raise_thread_priority)
// clang-format on

// Checks `chosen` and makes it the backend, a copy of it with the
// stand-in's defaults in its empty slots. A slot that must be filled and is
// empty stops the program with a line naming it.
void use_backend(const Backend& chosen);
// True once main has chosen a backend.
bool backend_chosen();
// The backend in use. Before main has chosen one, only the slots that may
// be left empty are filled, with the stand-in's defaults.
const Backend& backend();
// The backend, for a call that cannot be answered without one: with none
// chosen, the program stops with a line naming `call`.
const Backend& backend_for(const char* call);
// Back to no backend, as before main; for the tests of the checks.
void forget_backend();

// The performance counter: the backend's, or the system's steady clock.
int64_t counter_now();

// A call that the program and the kit never make in this order (a second
// window, a second sound device): a fault in the program, not in the
// system. Going on would leak or overwrite what is open, so the program
// stops here with one line saying why.
[[noreturn]] void misuse(const char* what);

// Offered by the stand-in to the backends.
// A key went down (or repeats, held): WM_KEYDOWN for the window with the
// virtual key, and in its lParam the repeat count 1, the scan code and
// bit 30 for an auto-repeat, as Windows makes it.
void post_key(WPARAM virtual_key, unsigned scan_code, bool repeat);
// The window is to close (the desktop's close, a stop signal, the window
// destroyed from outside): WM_CLOSE for it.
void post_close();
// The desktop gave the window the focus or took it away: WM_ACTIVATE follows
// when that changes the window's activation.
void window_focus(bool gained);
// Another window took the display (the surfaces are lost, and restores are
// refused with DDERR_WRONGMODE), or gave it back (restores work again), as
// with exclusive full-screen DirectDraw.
void set_display_away(bool away);
// The system says that a sound device came (from any thread): while the
// device the kit opened is lost, the stand-in tries the default device at its
// next look rather than a second on.
void sound_device_arrived();
// The sound device kept: a lost one given up and the song taken on the clock,
// the default one opened again when there is one (see Sound above). Called
// at every look into the message queue and by the kit's catch-up.
void keep_sound_device();
// A box's text on standard error as one line, "morvane: caption: text",
// its lines joined: the log of a run that nobody watched says what failed.
void print_box(const char* caption, const char* text);
HWND current_window();  // the last window created and not destroyed, or null
void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void reset_shared_state();  // forgets windows, classes, messages, cursor count
// What the program has been handed and not given back, for the tests that
// look for leaks (the kit's own counts are in kit/sound_output.h).
int live_windows();  // created and not destroyed, since the last reset
int live_threads();  // started by CreateThread and not yet returned

// Interface calls that a test can make fail on demand, in one list from
// which both the enum and the calls' names come.
#define MORVANE_FAILABLE_CALLS(CALL) \
    CALL(DirectDrawCreate)           \
    CALL(SetCooperativeLevel)        \
    CALL(QueryInterface)             \
    CALL(SetDisplayMode)             \
    CALL(CreateSurface)              \
    CALL(GetPixelFormat)             \
    CALL(GetAttachedSurface)         \
    CALL(IsLost)                     \
    CALL(Restore)                    \
    CALL(Lock)                       \
    CALL(Unlock)                     \
    CALL(Blt)                        \
    CALL(BltFast)                    \
    CALL(Flip)                       \
    CALL(SetColorKey)                \
    CALL(FindResource)               \
    CALL(AudioOpen)                  \
    CALL(CreateWindow)

#define MORVANE_CALL_ENUMERATOR(name) name,
enum class Call { MORVANE_FAILABLE_CALLS(MORVANE_CALL_ENUMERATOR) Count };
#undef MORVANE_CALL_ENUMERATOR

// The call's name as the interface spells it.
inline const char* call_name(Call call) {
    static constexpr const char* names[] = {
#define MORVANE_CALL_NAME(name) #name,
        MORVANE_FAILABLE_CALLS(MORVANE_CALL_NAME)
#undef MORVANE_CALL_NAME
    };
    return names[static_cast<size_t>(call)];
}

// What only tests and the offline run ask of the stand-in, given by the
// virtual-time backend; none on a real desktop.
struct TestSeams {
    // Zero, or the failure that this call of `call` is to return.
    HRESULT (*injected_failure)(Call call);
    // True when a granted lock is to come without a pixel address.
    bool (*lock_without_pointer)();
    // A resource that replaces the embedded one with the same id and type,
    // or null. A replacement whose begin is null stands for a missing one.
    const EmbeddedResource* (*resource_override)(unsigned id, unsigned type);
};
extern const TestSeams* test_seams;

inline HRESULT injected_failure(Call call) { return test_seams ? test_seams->injected_failure(call) : 0; }
inline bool lock_without_pointer() { return test_seams && test_seams->lock_without_pointer(); }
inline const EmbeddedResource* resource_override(unsigned id, unsigned type) {
    return test_seams ? test_seams->resource_override(id, type) : nullptr;
}

}  // namespace platform
