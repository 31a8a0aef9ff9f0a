#include "backends/sdl/box_focus.h"

#include <X11/Xlib.h>

#include <chrono>

#include "backends/sdl/box_threads.h"
#include "backends/sdl/desktop.h"
#include "backends/sdl/x11_property.h"

namespace sdl {

namespace {

constexpr auto look_interval = std::chrono::milliseconds(20);

// SDL names its box by the desktop's UTF-8 title only; older windows by WM_NAME.
bool named(Display* display, Window window, const std::string& name) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (utf8 != None) {
        WindowProperty title(display, window, XInternAtom(display, "_NET_WM_NAME", True), utf8, 1024);
        if (title.holds(8) && name == std::string(title.bytes(), title.count())) return true;
    }
    char* title = nullptr;
    if (!XFetchName(display, window, &title) || !title) return false;
    bool match = name == title;
    XFree(title);
    return match;
}

// The shown top-level window of that name.
Window find_box(Display* display, const std::string& caption) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = count; i-- > 0 && !found;) {  // the newest on top
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            named(display, children[i], caption))
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// The handler before the box's, and the watcher's connection; boxes come
// one at a time.
XErrorHandler previous_handler = nullptr;
Display* watcher_display = nullptr;

// A window that went away between the look and the call is no failure here.
// The handler is the process's: errors on other connections go on to the
// handler before.
int ignore_errors(Display* display, XErrorEvent* error) {
    if (display == watcher_display || !previous_handler) return 0;
    return previous_handler(display, error);
}

}  // namespace

BoxFocus::BoxFocus(const char* caption) : caption_(caption), display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    if (window_manager_runs(display_)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    watcher_display = display_;
    previous_handler = XSetErrorHandler(ignore_errors);
    watcher_ = start_box_thread([this] { watch(); });
}

BoxFocus::~BoxFocus() {
    if (!display_) return;
    done_ = true;
    watcher_.join();
    XCloseDisplay(display_);  // with the errors still its own
    XSetErrorHandler(previous_handler);
    watcher_display = nullptr;
}

void BoxFocus::watch() {
    while (!done_) {
        {
            auto working = box_work();
            if (Window box = find_box(display_, caption_)) {
                XSetInputFocus(display_, box, RevertToPointerRoot, CurrentTime);
                XSync(display_, False);
                return;
            }
        }
        std::this_thread::sleep_for(look_interval);
    }
}

}  // namespace sdl
