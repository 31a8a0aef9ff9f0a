// What a viewer sees of the pointer, and the focus as a window manager would
// move it: `focus NAME` gives the focus to the window of that name, `focus
// root` takes it from every window, `cursor` prints whether the pointer now
// shows ("shown") or is blank ("hidden").
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstring>

#include "find_window.h"

namespace {

bool cursor_shows(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return true;
    bool any = false;
    for (int i = 0; i < image->width * image->height && !any; ++i) any = (image->pixels[i] >> 24) != 0;
    XFree(image);
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "cursor") == 0) {
        std::puts(cursor_shows(display) ? "shown" : "hidden");
        status = 0;
    } else if (argc == 3 && std::strcmp(argv[1], "focus") == 0) {
        Window root = DefaultRootWindow(display);
        Window target = std::strcmp(argv[2], "root") == 0 ? root : find_window(display, root, argv[2]);
        if (target) {
            XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
            status = 0;
        } else {
            std::fprintf(stderr, "focus_and_cursor: no window named %s\n", argv[2]);
            status = 1;
        }
    } else {
        std::fprintf(stderr, "usage: focus_and_cursor cursor | focus NAME|root\n");
    }
    XCloseDisplay(display);
    return status;
}
