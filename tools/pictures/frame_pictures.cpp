// The zoomer's overlay frame: a gunmetal frame with gold trim around the
// fractal, open on the right so the picture runs off the screen, a medallion
// on the left pillar, and a dark glass plate for the magnification counter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fractal.h"
#include "lettering.h"
#include "noise.h"
#include "pictures.h"

namespace {

constexpr int screen_width = 640, screen_height = 480;
// The window onto the fractal: the letters at rest (x 143..638, y 43..185)
// lie well inside it.
constexpr double window_left = 24, window_top = 10, window_bottom = 448;
constexpr double window_radius = 22;
// The counter: 19 glyphs of 8×8 from x 418 at y 468, growing to the left.
constexpr int plate_left = 394, plate_right = 580, plate_top = 462, plate_bottom = 479;
constexpr double medallion_x = 58, medallion_y = 300, medallion_radius = 46;

// Signed distance to the window (negative inside); its right side runs off
// the screen.
double window_distance(double x, double y) {
    double l = window_left + window_radius, t = window_top + window_radius, b = window_bottom - window_radius;
    double dx = std::max(l - x, 0.0), dy = std::max({t - y, y - b, 0.0});
    if (dx > 0 && dy > 0) return std::hypot(dx, dy) - window_radius;
    return std::max({window_left - x, window_top - y, y - window_bottom});
}

Rgb gunmetal(double x, double y) {
    double brushed = fbm(x / 90.0, y / 2.0, 4, 401) - 0.5;
    return Rgb{52, 58, 82} + Rgb{1, 1, 1} * (brushed * 26.0);
}

const Rgb gold_light{255, 226, 130}, gold_dark{170, 96, 26}, rim_dark{8, 8, 16};

// Distance d outside the window: a gold lip, then a dark groove, then the
// raised metal lit from the upper left.
Rgb frame_colour(double x, double y, double d) {
    if (d < 1.5) return mix(gold_light, gold_dark, y / screen_height);
    if (d < 3.0) return rim_dark;
    Rgb c = gunmetal(x, y);
    double ridge = std::exp(-std::pow((d - 6.0) / 2.0, 2.0));
    return mix(c, Rgb{150, 160, 200}, ridge * 0.5);
}

void draw_frame(Canvas& c) {
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            double d = window_distance(x + 0.5, y + 0.5);
            if (d >= 0) c.set(x, y, frame_colour(x + 0.5, y + 0.5, d));
        }
    // The outer edge catches the light.
    for (int x = 0; x < screen_width; ++x) c.set(x, 0, {120, 130, 170});
    for (int y = 0; y < screen_height; ++y) c.set(0, y, {120, 130, 170});
    for (int x = 0; x < screen_width; ++x) c.set(x, screen_height - 1, {14, 14, 24});
}

void draw_rivet(Canvas& c, double cx, double cy) {
    for (int y = int(cy) - 3; y <= int(cy) + 3; ++y)
        for (int x = int(cx) - 3; x <= int(cx) + 3; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > 2.6) continue;
            double light = clamp01(0.5 - ((x + 0.5 - cx) + (y + 0.5 - cy)) / 4.0);
            c.set(x, y, mix(Rgb{20, 22, 34}, Rgb{200, 210, 240}, light));
        }
}

void draw_rivets(Canvas& c) {
    for (int y = 40; y < 440; y += 48)
        if (std::abs(y - medallion_y) > medallion_radius + 6) draw_rivet(c, 12, y);
    for (int x = 80; x < 380; x += 48) draw_rivet(c, x, 464);
    for (int x = 612; x < 640; x += 48) draw_rivet(c, x, 464);
}

// A round window on the left pillar with the whole set in it.
void draw_medallion(Canvas& c) {
    View view{-0.65, 0, 3.0, -std::numbers::pi / 2, 300, 0.3, 0, -0.15};
    int size = int(medallion_radius * 2);
    Canvas inner(size, size, {});
    draw_fractal(inner, 0, 0, size, size, view, 3);
    for (int y = 0; y < size + 8; ++y)
        for (int x = 0; x < size + 8; ++x) {
            double px = medallion_x - medallion_radius - 4 + x + 0.5, py = medallion_y - medallion_radius - 4 + y + 0.5;
            double d = std::hypot(px - medallion_x, py - medallion_y);
            if (d > medallion_radius + 3.5) continue;
            Rgb col;
            if (d > medallion_radius)
                col =
                    mix(gold_light, gold_dark, clamp01((py - medallion_y + medallion_radius) / (2 * medallion_radius)));
            else if (d > medallion_radius - 1.5)
                col = rim_dark;
            else
                col = inner.colour(std::clamp(x - 4, 0, size - 1), std::clamp(y - 4, 0, size - 1));
            c.set(int(px), int(py), col);
        }
}

// Dark glass behind the counter, framed like the window.
void draw_plate(Canvas& c) {
    for (int y = plate_top - 3; y <= plate_bottom; ++y)
        for (int x = plate_left - 3; x < plate_right + 3; ++x) {
            bool rim = y < plate_top || x < plate_left || x >= plate_right;
            Rgb glass = mix(Rgb{18, 14, 26}, Rgb{6, 4, 10}, (y - plate_top) / double(plate_bottom - plate_top));
            c.set(
                x, y,
                rim ? (y == plate_top - 3 || x == plate_left - 3 ? rim_dark : mix(gold_light, gold_dark, 0.5)) : glass);
        }
}

void draw_label(Canvas& c) {
    Lettering t = render_text(font_sans_bold, "ZOOM", 10, 4, 2, 1.0);
    LetterStyle style;
    style.fill = [](double, double y) { return mix(gold_light, gold_dark, clamp01((y - 462) / 10.0)); };
    style.shadow_dx = 1;
    style.shadow_dy = 1;
    style.shadow_colour = rim_dark;
    int pen = int(std::lround(plate_left - 10 - (t.ink_right - t.ink_left) - t.ink_left));
    draw_lettering(c, t, pen, 475, style);
}

}  // namespace

Canvas make_overlay() {
    Canvas c(screen_width, screen_height, {}, 0.0);
    draw_frame(c);
    draw_rivets(c);
    draw_medallion(c);
    draw_plate(c);
    draw_label(c);
    return c;
}
