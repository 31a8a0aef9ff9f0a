// What a backend gives the stand-in for Windows and DirectDraw: one table of
// calls, chosen once before WinMain runs (the program's main picks the SDL or
// the virtual-time backend by its command line; a test program picks the
// virtual-time one). What the stand-in offers back to the backends is below
// it. Program code never includes this file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "standin/resource_table.h"

namespace platform {

using AudioPull = void (*)(int16_t* frames, int count, void* context);

struct Backend {
    bool (*create_window)(const char* title, int width, int height);
    void (*show_window)(bool visible);
    void (*destroy_window)();
    void (*set_window_icon)(const unsigned char* ico, size_t size);
    void (*set_cursor_visible)(bool visible);

    // Moves the system's pending input into the message queue.
    void (*pump_events)();
    // PeekMessageA found nothing: a busy-waiting loop is going round. May be
    // null where time passes by itself.
    void (*idle)();
    // GetMessageA has nothing to return: wait until something may have arrived.
    void (*wait_events)();

    int64_t (*counter)();
    int64_t (*counter_frequency)();
    void (*sleep)(DWORD milliseconds);
    // Runs `body` on a new thread of its own, never joined (CreateThread).
    void (*run_thread)(std::function<void()> body);

    bool (*display_565)();
    int (*pitch_padding_bytes)();  // added to every surface row beyond its pixels
    // Shows the primary surface and waits for the next refresh of the display.
    // `changed` is false when the frame is the one presented last time.
    void (*present)(const uint16_t* pixels, int pitch_bytes, int width, int height, bool is565, bool changed);
    // The primary surface is about to go; its last frame stays on screen. The
    // display is no longer the program's: the full-screen window gives way to
    // the desktop, as leaving DirectDraw's exclusive mode does.
    void (*display_released)(const uint16_t* pixels, int pitch_bytes, int width, int height);
    // A lost surface has been restored. Its memory is undefined now, as after
    // a driver's restore; the backend may fill it (`pitch_bytes` apart,
    // `width` pixels a row). May be null where surfaces are never lost.
    void (*surface_restored)(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565);

    void (*message_box)(const char* text, const char* caption, UINT type);
    // A line of OutputDebugStringA: the program names the scene it starts.
    // May be null where nobody listens.
    void (*debug_text)(const char* text);

    // Sound output: one stream of 16-bit stereo frames. The device takes its
    // sound through a pull (AudioPull), from a thread of its own or, in
    // virtual time, inside audio_catch_up; pulls happen only between
    // audio_start and audio_stop. Opens the device, silent. `latency_frames`
    // receives how many frames a pull hands over ahead of the sound that is
    // heard when the pull returns.
    bool (*audio_open)(int rate, int* latency_frames);
    void (*audio_start)(AudioPull pull, void* context);
    void (*audio_stop)();  // when this returns, no pull is running or will run
    // Lets the device take all the sound it has played by now. May be null
    // where the device pulls on its own.
    void (*audio_catch_up)();
    void (*audio_close)();
    // The calling thread (the mixer) runs at the highest priority it can get.
    void (*raise_thread_priority)();
};

// The backend in use: set once, before WinMain.
extern const Backend* backend;
inline void use_backend(const Backend& chosen) { backend = &chosen; }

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
// Of the first module among the program's resources, 0 without one: the
// show's song, known before the show starts it.
int64_t embedded_song_length_ms();
// What the program has been handed and not given back, for the tests that
// look for leaks (the kit's own counts are in kit/sound_output.h).
int live_windows();  // created and not destroyed, since the last reset
int live_threads();  // started by CreateThread and not yet returned

}  // namespace platform
