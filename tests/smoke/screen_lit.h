// Whether the program's picture shows on the X screen: the square in the
// middle of the screen, where every scene draws from its first frame, holds
// a pixel that is not black. Shared by the smoke tests and the start-up
// benchmark.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

inline bool screen_lit(Display* display) {
    int width = DisplayWidth(display, DefaultScreen(display)), height = DisplayHeight(display, DefaultScreen(display));
    constexpr int side = 64;
    XImage* image = XGetImage(display, DefaultRootWindow(display), width / 2 - side / 2, height / 2 - side / 2, side,
                              side, AllPlanes, ZPixmap);
    if (!image) return false;
    bool lit = false;
    for (int y = 0; y < side && !lit; ++y)
        for (int x = 0; x < side && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit;
}
