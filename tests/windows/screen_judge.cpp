// Looks at the Wine virtual desktop for the Wine tests. `shot FILE.png`
// saves the 640×480 at the X screen's top left corner, where the desktop
// shows the show's frames; `screen-shot FILE.png` the whole screen (of any
// depth). `window-shot FILE.png X Y SCALE WHOLE.png` saves the picture of a
// window SCALE times 640×480 at (X, Y) on the screen in WHOLE.png, and in
// FILE.png each of its blocks as one pixel; it fails when the blocks are not
// crisp (a pixel of the show must be one colour across its block, not
// blurred into its neighbours). `judge FILE.png FRAMES_DIR NAME[,NAME...]`
// compares the shot with the program's own pictures of those names in
// FRAMES_DIR (tests/show/frames). A shot from a real run is not the seeded
// test frame pixel for pixel: another seed, another moment to within a frame
// or two, and under Wine flips that do not wait for a refresh, so that a
// scene paced by its frames runs ahead. What every named picture shows
// alike (a still picture whole; the sunrise around its bars, the title's
// logo, the zoomer's frame) must be in the shot, each pixel within a small
// difference of its colour. A name written !NAME is a picture that the shot
// must not be (the sunrise without its bars).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "offline/png.h"
#include "offline/decoded.h"

namespace {

constexpr int width = 640, height = 480;
constexpr int pixels = width * height;
// Widening 16-bit colours to 24 bits may round differently from ours.
constexpr int channel_tolerance = 8;
// Of the pixels that the named pictures show alike, this share must be in
// the shot; and they must be enough to tell the scene.
constexpr double least_match = 0.98;
constexpr double least_fixed_share = 0.01;
// A shot is not a picture that it differs from in this share of its pixels.
constexpr double least_difference = 0.003;

using Rgb = std::vector<uint8_t>;  // rows packed, 3 bytes a pixel

bool read_picture(const std::string& path, Rgb& rgb) {
    test::Decoded picture = test::decode(path);
    if (!picture.opened || picture.frames.empty() || picture.width != width || picture.height != height) {
        std::fprintf(stderr, "screen_judge: %s is no %dx%d picture\n", path.c_str(), width, height);
        return false;
    }
    rgb = picture.frames.front();
    return true;
}

bool alike(const Rgb& a, const Rgb& b, int pixel, int tolerance = channel_tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[pixel * 3 + c] - b[pixel * 3 + c]) > tolerance) return false;
    return true;
}

// A pixel of the screen as 8-bit red, green and blue, whatever the screen's
// depth (a 16-bit screen holds 5-6-5 values).
uint32_t argb_of(XImage* image, int x, int y) {
    unsigned long pixel = XGetPixel(image, x, y);
    uint32_t argb = 0xFF000000u;
    const unsigned long masks[] = {image->red_mask, image->green_mask, image->blue_mask};
    for (int c = 0; c < 3; ++c) {
        unsigned long mask = masks[c];
        if (!mask) continue;
        int shift = __builtin_ctzl(mask), bits = __builtin_popcountl(mask);
        unsigned long value = (pixel & mask) >> shift;
        // A narrow channel widened with its top bits repeated below.
        uint32_t wide = bits >= 8 ? value >> (bits - 8) : (value << (8 - bits)) | (value >> (2 * bits - 8));
        argb |= (wide & 0xFF) << (16 - 8 * c);
    }
    return argb;
}

// The screen's top left corner of `shot_width` × `shot_height` (the whole
// screen for 0 × 0) into a PNG picture.
int shot(const char* path, int shot_width = width, int shot_height = height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    if (shot_width == 0) {
        shot_width = DisplayWidth(display, DefaultScreen(display));
        shot_height = DisplayHeight(display, DefaultScreen(display));
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, shot_width, shot_height, AllPlanes, ZPixmap);
    if (!image) return 2;
    std::vector<uint32_t> argb(shot_width * shot_height);
    for (int y = 0; y < shot_height; ++y)
        for (int x = 0; x < shot_width; ++x) argb[y * shot_width + x] = argb_of(image, x, y);
    XDestroyImage(image);
    XCloseDisplay(display);
    return platform::write_png_argb(path, argb.data(), shot_width, shot_height) ? 0 : 2;
}

// A frame may change while the screen is read: a few blocks may show two.
constexpr double least_crisp = 0.99;

int window_shot(const char* path, int left, int top, int scale, const char* whole_path) {
    if (scale < 1) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    int whole_width = width * scale, whole_height = height * scale;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), left, top, whole_width, whole_height, AllPlanes, ZPixmap);
    if (!image) return 2;
    std::vector<uint32_t> whole(whole_width * whole_height), blocks(pixels);
    for (int y = 0; y < whole_height; ++y)
        for (int x = 0; x < whole_width; ++x) whole[y * whole_width + x] = argb_of(image, x, y);
    XDestroyImage(image);
    XCloseDisplay(display);
    int crisp = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t* block = &whole[y * scale * whole_width + x * scale];
            bool one_colour = true;
            for (int by = 0; by < scale; ++by)
                for (int bx = 0; bx < scale; ++bx) one_colour = one_colour && block[by * whole_width + bx] == block[0];
            crisp += one_colour;
            blocks[y * width + x] = block[0];
        }
    double crisp_share = double(crisp) / pixels;
    std::printf("%s: %.2f%% of its %dx%d blocks are one colour\n", whole_path, 100 * crisp_share, scale, scale);
    if (!platform::write_png_argb(path, blocks.data(), width, height) ||
        !platform::write_png_argb(whole_path, whole.data(), whole_width, whole_height))
        return 2;
    return crisp_share >= least_crisp ? 0 : 1;
}

int judge(const std::string& path, const std::string& frames_dir, const std::string& names) {
    Rgb seen;
    if (!read_picture(path, seen)) return 2;
    std::vector<Rgb> same, other;
    std::stringstream list(names);
    for (std::string name; std::getline(list, name, ',');) {
        bool negated = name[0] == '!';
        Rgb picture;
        if (!read_picture(frames_dir + "/" + name.substr(negated) + ".png", picture)) return 2;
        (negated ? other : same).push_back(std::move(picture));
    }
    if (same.empty()) return 2;

    int fixed = 0, matched = 0;
    for (int p = 0; p < pixels; ++p) {
        // Only the very same colour is what the pictures share, and not
        // black: the fractal, the fire or a letter's shadow has it in two of
        // them now and then.
        bool black = same[0][p * 3] == 0 && same[0][p * 3 + 1] == 0 && same[0][p * 3 + 2] == 0;
        bool shared = (same.size() == 1 || !black) &&
                      std::all_of(same.begin() + 1, same.end(),
                                  [&](const Rgb& picture) { return alike(same[0], picture, p, 0); });
        if (!shared) continue;
        ++fixed;
        matched += alike(same[0], seen, p);
    }
    double fixed_share = double(fixed) / pixels, match = fixed ? double(matched) / fixed : 0;
    bool pass = fixed_share >= least_fixed_share && match >= least_match;
    std::printf("%s: %.1f%% of the %.1f%% of the picture that %s show alike is there", path.c_str(), 100 * match,
                100 * fixed_share, names.c_str());
    for (const Rgb& picture : other) {
        int differing = 0;
        for (int p = 0; p < pixels; ++p) differing += !alike(picture, seen, p);
        pass = pass && double(differing) / pixels >= least_difference;
        std::printf("; %.1f%% differs from the one it must not be", 100.0 * differing / pixels);
    }
    std::printf("%s\n", pass ? "" : " — not the scene");
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "shot" && argc == 3) return shot(argv[2]);
    if (verb == "screen-shot" && argc == 3) return shot(argv[2], 0, 0);
    if (verb == "judge" && argc == 5) return judge(argv[2], argv[3], argv[4]);
    if (verb == "window-shot" && argc == 7)
        return window_shot(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    std::fprintf(stderr,
                 "usage: screen_judge shot FILE.png | screen-shot FILE.png | window-shot FILE.png X Y SCALE WHOLE.png "
                 "| judge FILE.png "
                 "FRAMES_DIR NAME[,NAME...]\n");
    return 2;
}
