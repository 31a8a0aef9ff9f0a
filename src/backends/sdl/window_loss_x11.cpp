#include "backends/sdl/window_loss.h"

#include <X11/Xlib.h>

#include <atomic>

namespace sdl {

namespace {

Display* watched_display = nullptr;
XID watched_window = None;
XErrorHandler previous_handler = nullptr;
std::atomic<bool> lost{false};

// The program's one window is the only one on its connection: a request
// that finds none is about that window, gone (SDL names window 0 in some of
// them, from its own queries about it that failed).
int note_window_loss(Display* display, XErrorEvent* error) {
    bool about_the_window =
        display == watched_display || (watched_window != None && error->resourceid == watched_window);
    if (about_the_window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        lost = true;
        return 0;
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void watch_for_window_loss(_XDisplay* display, unsigned long window) {
    if (watched_display) stop_watching_for_window_loss();
    watched_display = display;
    watched_window = window;
    lost = false;
    previous_handler = XSetErrorHandler(note_window_loss);
}

void stop_watching_for_window_loss() {
    if (!watched_display) return;
    XSync(watched_display, False);
    XSetErrorHandler(previous_handler);
    watched_display = nullptr;
    watched_window = None;
}

bool take_window_loss() { return lost.exchange(false); }

}  // namespace sdl
