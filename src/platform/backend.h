// What each backend (SDL, headless) provides to the shared part of the
// platform layer, and what the shared part offers back. Program code never
// includes this file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/resource_table.h"
#include "platform/sound_output.h"

namespace platform {

// Interface calls that the headless backend can make fail on demand.
enum class Call {
    DirectDrawCreate,
    SetCooperativeLevel,
    QueryInterface,
    SetDisplayMode,
    CreateSurface,
    GetPixelFormat,
    GetAttachedSurface,
    IsLost,
    Restore,
    Lock,
    Unlock,
    Blt,
    BltFast,
    Flip,
    SetColorKey,
    FindResource,
    AudioOpen,
    CreateWindow,
    Count
};

// Offered by the shared part to the backends.
void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND current_window();  // the last window created and not destroyed, or null
// The desktop gave the window the focus or took it away: WM_ACTIVATE follows
// when that changes the window's activation.
void window_focus(bool gained);
void reset_shared_state();  // forgets windows, classes, messages, cursor count
// What the program has been handed and not given back, for the tests that
// look for leaks (the kit's own counts are in sound_output.h).
int live_windows();  // created and not destroyed, since the last reset
int live_threads();  // started by CreateThread and not yet returned

using AudioPull = void (*)(int16_t* frames, int count, void* context);

namespace backend {
#include "platform/backend_calls.h"
}  // namespace backend

// The program holds both backends and chooses one at start-up
// (backend_choice.cpp): there each backend is compiled under a name of its
// own, given as MORVANE_BACKEND_NAME. The tests link just one, as `backend`.
#ifdef MORVANE_BACKEND_NAME
#define MORVANE_BACKEND MORVANE_BACKEND_NAME
namespace MORVANE_BACKEND_NAME {
#include "platform/backend_calls.h"
}  // namespace MORVANE_BACKEND_NAME
#else
#define MORVANE_BACKEND backend
#endif
}  // namespace platform
