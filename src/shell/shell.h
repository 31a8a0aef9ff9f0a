// The application shell: the scene chain and the window procedure; the flags
// and the message pump it shares with every scene are in base/show.h.
#pragma once

#include <windows.h>

#include "base/show.h"

// Runs a step of the scene chain only while the show goes on; a true result
// stops the show.
void guarded(bool (*step)());

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
