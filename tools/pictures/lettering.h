// Lettering from Debian's font packages, rendered by FreeType at a multiple
// of the final size so that outlines, shadows and bevels can be shaped
// finely before everything is averaged down to crisp, anti-aliased pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

// Where the fonts of fonts-urw-base35 are installed.
extern const char* const font_sans_bold;    // Nimbus Sans Bold
extern const char* const font_gothic_demi;  // URW Gothic Demi
extern const char* const font_script;       // Z003 Medium Italic
extern const char* const font_serif_bold;   // C059 Bold

struct Mask {
    int width = 0, height = 0;
    std::vector<double> value;  // coverage 0..1
    double at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0 : value[size_t(y) * size_t(width) + size_t(x)];
    }
    double& at(int x, int y) { return value[size_t(y) * size_t(width) + size_t(x)]; }
};

// A line of text at `scale` times its final size. The pen starts at final
// pixel (pen_x, baseline) of the mask; the mask leaves `margin` final pixels
// of room on every side of the ink.
struct Lettering {
    Mask mask;
    int scale = 1;
    int pen_x = 0, baseline = 0;
    // Ink extent in final pixels, relative to the pen start and baseline.
    double ink_left = 0, ink_right = 0, ink_top = 0, ink_bottom = 0;
};

Lettering render_text(const char* font_path, const std::string& text, double pixel_size, int scale, int margin,
                      double tracking = 0.0, double slant = 0.0, double width_scale = 1.0);

// Euclidean distance (in mask pixels) from every pixel to the nearest pixel
// whose coverage is at least one half.
std::vector<double> distance_to_ink(const Mask& mask);
// The same to the nearest pixel outside the ink.
std::vector<double> distance_to_outside(const Mask& mask);

struct LetterStyle {
    double outline = 0;  // final pixels around the ink
    Rgb outline_colour{};
    double shadow_dx = 0, shadow_dy = 0;  // final pixels
    double shadow_spread = 0;             // extra width of the shadow beyond the outline
    Rgb shadow_colour{};
    double bevel = 0;        // final pixels of rounded edge inside the ink
    double bevel_light = 0;  // how much the bevel brightens or darkens
    // Fill colour at a canvas position (final pixels).
    std::function<Rgb(double x, double y)> fill;
};

// Paints the lettering with its pen at canvas pixel (pen_x, baseline).
void draw_lettering(Canvas& canvas, const Lettering& text, int pen_x, int baseline, const LetterStyle& style);
