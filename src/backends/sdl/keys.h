// The keyboard as Windows sends it: SDL's keys as virtual keys, the keypad
// as Windows has it with Num Lock on and off, and the keys that switch the
// screen, which never reach the program. Part of the SDL backend; pure.
#pragma once

#include <SDL_keyboard.h>
#include <windows.h>

namespace sdl {

// The Windows virtual key of a key that SDL reports, 0 for one that the
// program has no name for.
WPARAM virtual_key(const SDL_Keysym& keysym);
// Alt+Enter and F11: full screen or a window, the desktop's business.
bool switches_screen(const SDL_Keysym& keysym);

}  // namespace sdl
