#include "backends/sdl/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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
