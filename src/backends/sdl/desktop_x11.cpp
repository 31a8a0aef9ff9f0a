#include "backends/sdl/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "backends/sdl/x11_property.h"

namespace sdl {

bool window_manager_runs(Display* display) {
    WindowProperty check(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True),
                         XA_WINDOW, 1);
    return check.holds(32) && check.count() == 1;
}

namespace {

// Whether the window manager lists `feature` among the desktop conventions
// it follows.
bool window_manager_supports(Display* display, Atom feature) {
    WindowProperty supported(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", True), XA_ATOM,
                             4096);
    if (!supported.holds(32)) return false;
    for (unsigned long i = 0; i < supported.count(); ++i)
        if (static_cast<Atom>(supported.items()[i]) == feature) return true;
    return false;
}

}  // namespace

FrameExtents frame_extents(Display* display, unsigned long window) {
    Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // A window manager that does not answer would cost the start its wait.
    if (!window_manager_supports(display, request)) return {};
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    // The answer is a property on the window. Its PropertyNotify would go to
    // SDL's event loop, so the property itself is read until it is there.
    FrameExtents frame;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        WindowProperty sides(display, window, extents, XA_CARDINAL, 4);
        bool found = sides.holds(32) && sides.count() == 4;
        if (found) frame = {int(sides.items()[0]), int(sides.items()[1]), int(sides.items()[2]), int(sides.items()[3])};
        if (found || std::chrono::steady_clock::now() >= until) return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Desktop look_at_desktop() {
    Desktop desktop;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return desktop;
    desktop.window_manager = window_manager_runs(display);
    int opcode = 0, event = 0, error = 0;
    desktop.direct_rendering = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                               XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return desktop;
}

}  // namespace sdl
