// The program's window destroyed by another X client (a window manager's
// kill, `xdotool windowclose`). Xlib's default handler would end the
// program at the next request that names the window, with status 1 and no
// shutdown; instead the loss is noted, and the show ends as when the window
// is closed. Part of the SDL backend; no SDL in here.
#pragma once

struct _XDisplay;

namespace sdl {

// From the window's creation on: on the program's connection, a request
// that finds no window or drawable marks the window as lost and does no
// harm, and so does one that names `window` on any other connection (SDL
// wakes its wait for input through a second one, by an event sent to the
// window); errors elsewhere go to the handler before.
void watch_for_window_loss(_XDisplay* display, unsigned long window);
// The window is destroyed: the errors its last requests still bring are
// dropped, then the handler before comes back.
void stop_watching_for_window_loss();
// True once, after the window has gone.
bool take_window_loss();

}  // namespace sdl
