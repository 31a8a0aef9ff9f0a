// How often the window of a name is drawn into, a second, over SECONDS: the
// X server reports every drawing into it (the Damage extension), and each
// drawing that ends a frame is counted once, however many rectangles it has.
//
//   count_redraws NAME SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "smoke/find_window.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: count_redraws NAME SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0;
    if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "count_redraws: no X display with the Damage extension\n");
        return 2;
    }
    Window window = find_window(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        std::fprintf(stderr, "count_redraws: no window named %s\n", argv[1]);
        return 1;
    }
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    using Clock = std::chrono::steady_clock;
    const auto span = std::chrono::duration<double>(std::atof(argv[2]));
    const auto until = Clock::now() + span;
    long redraws = 0;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damage_event + XDamageNotify && !reinterpret_cast<const XDamageNotifyEvent&>(event).more)
                ++redraws;
        }
        int left_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        poll(&connection, 1, left_ms);
    }
    std::printf("%.1f\n", redraws / span.count());
    XCloseDisplay(display);
    return 0;
}
