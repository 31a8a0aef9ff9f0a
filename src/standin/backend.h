// What a backend gives the stand-in for Windows and DirectDraw: one table of
// calls, chosen as the first line of main (platform::use_backend). Program
// code never includes this file.
//
// The checklist of a backend:
//
// - Must fill: the window (create_window ... set_cursor_visible), the input
//   (pump_events, wait_events), the display (present, display_released), the
//   message box, the sound device (audio_open, audio_start, audio_stop,
//   audio_close).
// - May leave null, and then the stand-in does what a plain system does:
//   idle (a waiting loop spins), counter (the system's steady clock), sleep
//   (a real sleep), run_thread (a detached std::thread), display_565 (5-6-5),
//   pitch_padding_bytes (rows packed), surface_restored (the memory keeps its
//   pixels), debug_text (nobody listens), audio_catch_up (the device pulls on
//   a thread of its own), raise_thread_priority (the mixer keeps its priority).
// - Threads: the program's main thread makes every call but three: the
//   counter and sleep come from any thread (the precomputation's, the
//   mixer's), and raise_thread_priority from the kit's mixing thread. The
//   device's pull, handed over by audio_start, runs on the device's thread or
//   inside audio_catch_up.
// - What a backend may assume: one window and one sound device at a time;
//   present and display_released get a 16-bit frame of the display's size
//   (640×480) that stays valid only for the call; every call before main has
//   chosen the backend is answered by the stand-in itself (the clock, the
//   module handle, the resources), and a call that needs a backend and has
//   none stops the program with a line naming it.
//
// Adding a backend: one folder under src/backends/ with one table, one
// library in src/CMakeLists.txt, one line where src/entry/ chooses it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "standin/resource_table.h"

namespace platform {

// The performance counter's frequency, as Windows reports it on today's
// machines: counts of 100 ns, whatever the backend.
constexpr int64_t counts_per_second = 10'000'000;

using AudioPull = void (*)(int16_t* frames, int count, void* context);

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
    bool (*create_window)(const char* title, int width, int height);
    void (*show_window)(bool visible);
    void (*destroy_window)();
    void (*set_window_icon)(const unsigned char* ico, size_t size);
    void (*set_cursor_visible)(bool visible);

    // Moves the system's pending input into the message queue.
    void (*pump_events)();
    // PeekMessageA found nothing: a waiting loop is going round. Returns once
    // input has come or a millisecond or so has passed.
    void (*idle)();
    // GetMessageA has nothing to return: wait until something may have arrived.
    void (*wait_events)();

    // The performance counter, in counts_per_second.
    int64_t (*counter)();
    void (*sleep)(DWORD milliseconds);
    // Runs `body` on a new thread of its own, never joined (CreateThread).
    void (*run_thread)(std::function<void()> body);

    bool (*display_565)();
    int (*pitch_padding_bytes)();  // added to every surface row beyond its pixels
    // Shows the primary surface and waits for the display's next refresh
    // slot (frame_pacing.h). `changed` is false when the frame is the one
    // presented last time.
    void (*present)(const Frame& frame, bool changed);
    // The primary surface is about to go; its last frame stays on screen. The
    // display is no longer the program's: the full-screen window gives way to
    // the desktop, as leaving DirectDraw's exclusive mode does.
    void (*display_released)(const Frame& last);
    // A lost surface has been restored. Its memory is undefined now, as after
    // a driver's restore; the backend may fill it (`pitch_bytes` apart,
    // `width` pixels a row).
    void (*surface_restored)(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565);

    void (*message_box)(const char* text, const char* caption, UINT type);
    // A line of OutputDebugStringA: the program names the scene it starts.
    void (*debug_text)(const char* text);

    // Sound output: one stream of 16-bit stereo frames. The device takes its
    // sound through a pull (AudioPull), from a thread of its own or, where
    // it does not, inside audio_catch_up; pulls happen only between
    // audio_start and audio_stop. Opens the device, silent. `latency_frames`
    // receives how many frames a pull hands over ahead of the sound that is
    // heard when the pull returns.
    bool (*audio_open)(int rate, int* latency_frames);
    void (*audio_start)(AudioPull pull, void* context);
    void (*audio_stop)();  // when this returns, no pull is running or will run
    // Lets the device take all the sound it has played by now.
    void (*audio_catch_up)();
    void (*audio_close)();
    // The calling thread (the mixer) runs at the highest priority it can get.
    void (*raise_thread_priority)();
};

// The backend in use, null until main chooses one.
extern const Backend* backend;
inline void use_backend(const Backend& chosen) { backend = &chosen; }
// The backend, for a call that cannot be answered without one: with none
// chosen, the program stops with a line naming `call`.
const Backend& backend_for(const char* call);

// The performance counter: the backend's, or the system's steady clock.
int64_t counter_now();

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

// Offered by the stand-in to the backends.
void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND current_window();  // the last window created and not destroyed, or null
// The desktop gave the window the focus or took it away: WM_ACTIVATE follows
// when that changes the window's activation.
void window_focus(bool gained);
void reset_shared_state();  // forgets windows, classes, messages, cursor count
// What the program has been handed and not given back, for the tests that
// look for leaks (the kit's own counts are in kit/sound_output.h).
int live_windows();  // created and not destroyed, since the last reset
int live_threads();  // started by CreateThread and not yet returned

}  // namespace platform
