// Asks the window with the given name to close, as a window manager's close
// button does: a WM_DELETE_WINDOW message.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "find_window.h"

// Exit status 2 means a wrong call or no display, 1 no such window, 0 that the message was sent,
// not that the window closed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    Window window = find_window(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        std::fprintf(stderr, "close_window: no window named %s\n", argv[1]);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data as longs, the l array filled below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Closing also flushes the queued message to the server.
    XCloseDisplay(display);
    return 0;
}
