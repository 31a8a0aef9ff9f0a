#include "backends/sdl/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace platform {

bool window_manager_runs(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &value) == Success &&
                 type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return found;
}

namespace {

// Whether the window manager lists `feature` among the desktop conventions
// it follows.
bool window_manager_supports(Display* display, Atom feature) {
    Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    if (supported == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &value) == Success &&
        type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(value);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == feature;
    }
    if (value) XFree(value);
    return found;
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
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        bool found = XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                        &after, &value) == Success &&
                     type == XA_CARDINAL && format == 32 && count == 4;
        if (found) {
            const long* sides = reinterpret_cast<const long*>(value);
            frame = {int(sides[0]), int(sides[1]), int(sides[2]), int(sides[3])};
        }
        if (value) XFree(value);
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

}  // namespace platform
