// Message boxes through SDL: one button, which Return and Escape press, so
// that a box closes from the keyboard also where no window manager gives it
// the focus; in colours the screen can show; ended by a stop signal. Part of
// the SDL backend.
#pragma once

#include <SDL_video.h>

namespace sdl {

// Over `over` if given (a window manager keeps it above that window,
// full-screen or not), on the desktop otherwise. Once a stop signal has come
// no box waits for a viewer any more. False when no box was shown to its end.
bool show_box(const char* text, const char* caption, bool error, SDL_Window* over);
// The window cannot be had: a line on standard error, and a box for a viewer
// who started the show from a desktop and sees no terminal. `what` is told
// with SDL's reason.
void start_failed(const char* title, const char* what);

}  // namespace sdl
