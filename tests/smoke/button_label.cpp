// Whether the label on a message box's button can be read: the box's window
// (by id) is read back, and the button found as the part of its lower half
// that differs from the box's background. Inside the button's edge its
// label must stand out from the button: two colours at least. Prints
// "shows" or "does not show" (exit status 0 or 1); 2 for no such box.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// A pixel as the viewer sees it, through the window's colour map.
using Colour = unsigned long;

std::vector<Colour> read_window(Display* display, Window window, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::map<unsigned long, Colour> seen;
    std::vector<Colour> colours(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            auto found = seen.find(pixel);
            if (found == seen.end()) {
                XColor colour{};
                colour.pixel = pixel;
                XQueryColor(display, attributes.colormap, &colour);
                Colour rgb = (colour.red >> 8) << 16 | (colour.green >> 8) << 8 | colour.blue >> 8;
                found = seen.emplace(pixel, rgb).first;
            }
            colours[size_t(y) * width + x] = found->second;
        }
    XDestroyImage(image);
    return colours;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: button_label WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    int width = 0, height = 0;
    std::vector<Colour> box = read_window(display, std::strtoul(argv[1], nullptr, 0), width, height);
    XCloseDisplay(display);
    if (box.empty()) return 2;

    std::map<Colour, int> counts;
    for (Colour c : box) ++counts[c];
    Colour background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (box[size_t(y) * width + x] != background) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Past the edge the button is drawn with, its frame and the default's ring.
    constexpr int edge = 3;
    std::set<Colour> inside;
    for (int y = top + edge; y <= bottom - edge; ++y)
        for (int x = left + edge; x <= right - edge; ++x) inside.insert(box[size_t(y) * width + x]);
    bool shows = inside.size() >= 2;
    std::puts(shows ? "shows" : "does not show");
    return shows ? 0 : 1;
}
