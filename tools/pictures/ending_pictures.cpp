// The three closing pictures, shown doubled one after another: the sun sets
// on "The End", the makers take their bow, and a last look into the fractal.
#include <cmath>

#include "fractal.h"
#include "lettering.h"
#include "noise.h"
#include "pictures.h"

namespace {

// Paints three full-screen pictures, each on its own opaque canvas, and make_ending picks one by
// index. In each, the background is written pixel by pixel first and the lettering is drawn over
// it by centred_text, an order that matters because the backgrounds overwrite whatever is there.
// Text fills work in canvas rows, so a style's gradient has to be matched to the baseline its text
// is given.
constexpr int end_width = 320, end_height = 240;
constexpr int fine = 4;

LetterStyle gold_style(double top, double height, double outline) {
    LetterStyle style;
    style.outline = outline;
    style.outline_colour = {22, 8, 34};
    style.shadow_dx = outline;
    style.shadow_dy = outline;
    style.shadow_colour = {0, 0, 0};
    style.bevel = 1.2;
    style.bevel_light = 0.4;
    // Captures by value, since the style outlives this call. Row `top` takes the first stop and
    // `top + height` the last.
    style.fill = [top, height](double, double y) {
        static const std::vector<Stop> stops = {
            {0.0, {255, 255, 236}}, {0.45, {255, 214, 96}}, {0.55, {214, 110, 30}}, {1.0, {255, 230, 140}}};
        return ramp(stops, (y - top) / height);
    };
    return style;
}

void centred_text(Canvas& c, const char* font, const std::string& text, double size, int baseline,
                  const LetterStyle& style, double tracking = 0) {
    Lettering t = render_text(font, text, size, fine, 4, tracking);
    // Centres the visible ink, not the pen position. Ink from 2 to 102 on a 320 pixel canvas gives
    // pen 108, so the ink covers 110 to 210.
    int pen = int(std::lround((c.width() - (t.ink_right - t.ink_left)) / 2 - t.ink_left));
    draw_lettering(c, t, pen, baseline, style);
}

// --- the sunset ---------------------------------------------------------

constexpr double sea_level = 150;
constexpr double set_x = 160, set_y = 150, set_radius = 24;

Rgb evening_sky(double x, double y) {
    static const std::vector<Stop> stops = {{0.0, {20, 14, 58}},
                                            {0.35, {92, 40, 110}},
                                            {0.70, {220, 90, 90}},
                                            {0.90, {255, 160, 80}},
                                            {1.0, {255, 210, 130}}};
    Rgb c = ramp(stops, y / sea_level);
    double d = std::hypot(x - set_x, (y - set_y) * 1.4);
    // A tight glow plus a wide faint one. They add up to 1.15 at the sun's centre, hence the
    // clamp.
    return mix(c, Rgb{255, 230, 170}, clamp01(std::exp(-d / 45.0) * 0.9 + std::exp(-d / 150.0) * 0.25));
}

void draw_sunset(Canvas& c) {
    for (int y = 0; y < int(sea_level); ++y)
        for (int x = 0; x < end_width; ++x) {
            Rgb col = evening_sky(x + 0.5, y + 0.5);
            // Noise stretched far more along x than y, which makes long flat clouds. The next line
            // fades them in below row 20 and out again by row 140, clear of the horizon.
            double n = fbm(x / 110.0, y / 7.0, 5, 211);
            double streak = smoothstep(0.55, 0.75, n) * smoothstep(20, 60, y) * (1 - smoothstep(110, 140, y));
            col = mix(col, mix(Rgb{110, 40, 90}, Rgb{255, 150, 110}, y / sea_level), streak * 0.8);
            double d = std::hypot(x + 0.5 - set_x, y + 0.5 - set_y);
            Rgb sun = mix(Rgb{255, 250, 220}, Rgb{255, 190, 100}, clamp01(d / set_radius));
            // The rim is softened over one pixel: full sun up to 23.5 from the centre, half at 24,
            // none from 24.5.
            c.set(x, y, mix(col, sun, clamp01(set_radius - d + 0.5)));
        }
    // The sea: a darker mirror with the sun's path of light.
    for (int y = int(sea_level); y < end_height; ++y)
        for (int x = 0; x < end_width; ++x) {
            double depth = (y - sea_level) / (end_height - sea_level);
            double wave = (value_noise(x / 16.0, y * 1.1, 223) - 0.5) * (2 + 10 * depth);
            // Mirrors the sky about the horizon, compressed by 1.6: row 200 reflects row 70. The
            // bottom row reflects about row 8, so the lookup stays within the painted sky.
            // Brightness falls from 0.55 towards 0.25 with depth.
            Rgb col = evening_sky(x + wave, sea_level - (y - sea_level) * 1.6) * (0.55 - 0.3 * depth);
            // The light path widens with depth, from a falloff of 6 pixels at the horizon to
            // nearly 46 at the bottom.
            double path = std::exp(-std::abs(x + wave * 2 - set_x) / (6 + 40 * depth));
            double sparkle = smoothstep(0.5, 0.85, value_noise(x / 2.5, y * 1.9, 227));
            c.set(x, y, mix(col, Rgb{255, 220, 150}, clamp01(path * (0.3 + 0.7 * sparkle))));
        }
}

Canvas the_end() {
    Canvas c(end_width, end_height, {});
    draw_sunset(c);
    LetterStyle style = gold_style(40, 44, 1.5);
    // Outline and shadow stay as gold_style set them; only the fill and the bevel light change.
    style.fill = [](double, double y) { return mix(Rgb{255, 252, 236}, Rgb{255, 196, 110}, smoothstep(40, 90, y)); };
    style.bevel_light = 0.2;
    centred_text(c, font_script, "The End", 66, 88, style);
    return c;
}

// --- the makers -------------------------------------------------------------

Canvas makers() {
    Canvas c(end_width, end_height, {});
    for (int y = 0; y < end_height; ++y)
        for (int x = 0; x < end_width; ++x) {
            Rgb col = mix(Rgb{4, 4, 20}, Rgb{30, 14, 60}, y / double(end_height));
            double n = fbm(x / 70.0, y / 50.0, 6, 301);
            double m = fbm(x / 40.0 + 3, y / 30.0, 4, 307);
            Rgb glow = mix(Rgb{140, 30, 150}, Rgb{30, 150, 200}, smoothstep(0.3, 0.7, m));
            // A soft ring that peaks 96 pixels from the centre sideways but only about 74 up and
            // down, because y is scaled by 1.3.
            double ring = std::exp(-std::pow((std::hypot(x - 160.0, (y - 120.0) * 1.3) - 96) / 26.0, 2.0));
            col = mix(col, glow, clamp01(smoothstep(0.4, 0.8, n) * (0.25 + ring * 0.6)));
            double star = hash01(x, y, 311);
            // Just the top 0.004 of the hash range becomes stars, and the excess sets the
            // brightness: 0.998 is half white.
            if (star > 0.996) col = mix(col, Rgb{255, 255, 255}, (star - 0.996) / 0.004);
            c.set(x, y, col);
        }
    centred_text(c, font_sans_bold, "MORVANE", 40, 78, gold_style(49, 29, 1.5), 1.0);
    LetterStyle small;
    small.outline = 1.0;
    small.outline_colour = {8, 6, 24};
    // The three small lines share this one gradient, so they turn bluer down the screen; below row
    // 180 the colour stays constant.
    small.fill = [](double, double y) { return mix(Rgb{230, 240, 255}, Rgb{150, 200, 255}, clamp01((y - 100) / 80)); };
    centred_text(c, font_sans_bold, "CODE  MUSIC  PICTURES", 13, 118, small, 1.0);
    centred_text(c, font_script, "all of it made from scratch", 19, 148, small);
    centred_text(c, font_script, "thank you for watching", 22, 196, small);
    return c;
}

// --- the last look ------------------------------------------------------------

Canvas last_look() {
    Canvas c(end_width, end_height, {});
    // Deep in the valley between the cardioid and the first bulb, where the
    // spirals curl, in the zoomer's cyan, magenta and red.
    View view{-0.7453, 0.1127, 0.0125, 0.6, 1500, 0.8, 2, 0.1};
    // Three samples each way, nine a pixel, smooth the fine detail. This sets every pixel, so the
    // text must follow it.
    draw_fractal(c, 0, 0, end_width, end_height, view, 3);
    LetterStyle style = gold_style(200, 16, 1.2);
    centred_text(c, font_sans_bold, "SEE YOU SOON", 17, 222, style, 1.5);
    return c;
}

}  // namespace

// Any index other than 0 and 1 gives the last look.
Canvas make_ending(int index) {
    switch (index) {
        case 0: return the_end();
        case 1: return makers();
        default: return last_look();
    }
}
