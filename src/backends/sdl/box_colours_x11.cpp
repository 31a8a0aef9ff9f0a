#include "backends/sdl/box_colours.h"

#include <X11/Xlib.h>

namespace sdl {

bool box_needs_screen_pixels(ScreenPixels& pixels) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    // Eight bits each of red, green and blue, where SDL puts them.
    bool as_packed = visual->c_class == TrueColor && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                     visual->blue_mask == 0xff;
    pixels.black = BlackPixel(display, screen);
    pixels.white = WhitePixel(display, screen);
    XCloseDisplay(display);
    return !as_packed;
}

}  // namespace sdl
