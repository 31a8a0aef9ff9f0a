// The title's logo, the lettering of the bars and the window's icon.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "emblem.h"
#include "fractal.h"
#include "lettering.h"
#include "pictures.h"

namespace {

constexpr int logo_width = 256, logo_height = 80;
constexpr int presents_width = 184, presents_height = 47;
constexpr int fine = 4;

// Chrome: a cold sky above a hard horizon, dark ground below it that
// brightens to the foot. Over the red and yellow fire and over the pale
// drifting colours, the blue-white metal and its black rim stand apart.
Rgb chrome(double t) {
    static const std::vector<Stop> stops = {{0.0, {20, 40, 130}}, {0.30, {90, 160, 240}}, {0.52, {240, 250, 255}},
                                            {0.53, {40, 22, 70}}, {0.70, {110, 70, 160}}, {1.0, {250, 210, 255}}};
    return ramp(stops, t);
}

}  // namespace

Canvas make_logo() {
    Canvas c(logo_width, logo_height, {}, 0.0);
    Lettering t = render_text(font_sans_bold, "MORVANE", 50, fine, 6, 0.5, 0.2, 0.94);
    double ink_w = t.ink_right - t.ink_left, cap = -t.ink_top;
    LetterStyle style;
    style.outline = 2.5;
    style.outline_colour = {6, 4, 16};
    style.shadow_dx = 3;
    style.shadow_dy = 3;
    style.shadow_colour = {0, 0, 0};
    style.bevel = 2.0;
    style.bevel_light = 0.35;
    int baseline = logo_height - 14;
    double top = baseline - cap;
    style.fill = [top, cap](double, double y) { return chrome((y - top) / cap); };
    // Flush with the right edge, as the logo sits in the screen's corner.
    int pen = int(std::lround(logo_width - 8 - ink_w - t.ink_left));
    draw_lettering(c, t, pen, baseline, style);
    return c;
}

namespace {

// The bars are made for a word of exactly this many lit pixels (grey level
// 3 or more of 31): each becomes one particle.
constexpr int presents_particles = 2991;
constexpr double lit_level = 2.5 / 31 * 255;  // the least grey that rounds to 3

Canvas presents_with_outline(double outline, double size) {
    Canvas c(presents_width, presents_height, {0, 0, 0});
    Lettering t = render_text(font_script, "Presents", size, fine, 2);
    double w = t.ink_right - t.ink_left, h = t.ink_bottom - t.ink_top;
    int pen = int(std::lround((presents_width - w) / 2 - t.ink_left));
    int baseline = int(std::lround((presents_height - h) / 2 - t.ink_top));
    LetterStyle white;
    white.fill = [](double, double) { return Rgb{255, 255, 255}; };
    // White around the pen's line: the script is thin.
    white.outline = outline;
    white.outline_colour = {255, 255, 255};
    draw_lettering(c, t, pen, baseline, white);
    return c;
}

int lit_pixels(const Canvas& c) {
    int lit = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) lit += c.colour(x, y).r >= lit_level;
    return lit;
}

}  // namespace

// The boldest outline that stays within the particle count, then the
// brightest of the faint edge pixels lifted to the least lit grey until the
// count is exact.
Canvas make_presents() {
    constexpr double size = 56;
    double outline = 0.6;
    while (lit_pixels(presents_with_outline(outline + 0.05, size)) <= presents_particles) outline += 0.05;
    Canvas c = presents_with_outline(outline, size);
    std::vector<std::pair<double, int>> faint;
    for (int i = 0; i < presents_width * presents_height; ++i) {
        double r = c.colour(i % presents_width, i / presents_width).r;
        if (r < lit_level) faint.emplace_back(-r, i);
    }
    std::sort(faint.begin(), faint.end());
    int missing = presents_particles - lit_pixels(c);
    for (int k = 0; k < missing; ++k) {
        int i = faint[k].second;
        c.set(i % presents_width, i / presents_width, {lit_level + 0.5, lit_level + 0.5, lit_level + 0.5});
    }
    return c;
}

std::vector<IconImage> make_icon() {
    std::vector<IconImage> icon;
    for (int size : {16, 32, 48, 64}) icon.push_back({size, emblem(size)});
    return icon;
}
