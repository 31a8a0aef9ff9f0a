// The sunrise of the opening scene and the night picture that unrolls before
// the title: the warm morning and the cool fractal night of the show.
#include <algorithm>
#include <cmath>

#include "fractal.h"
#include "noise.h"
#include "pictures.h"

namespace {

constexpr int sunrise_width = 640, sunrise_height = 333;
constexpr int opening_width = 640, opening_height = 480;

// A mountain ridge: its height above the bottom edge at column x.
double ridge(double x, double base, double amplitude, double scale, uint32_t seed) {
    double n = fbm(x / scale, 0.5, 5, seed);
    return base + amplitude * (n - 0.5) * 2.0;
}

// Paints a ridge layer from its skyline down, with an anti-aliased skyline.
template <class Shade>
void draw_ridge(Canvas& c, double base, double amplitude, double scale, uint32_t seed, int bottom, Shade shade) {
    for (int x = 0; x < c.width(); ++x) {
        double top = bottom - ridge(x, base, amplitude, scale, seed);
        for (int y = std::max(0, int(top)); y < bottom; ++y) {
            double cover = clamp01(y + 1 - top);
            c.over(x, y, shade(x, y, y - top), cover);
        }
    }
}

// Thin glowing star dots with a few coloured ones; deterministic positions.
void draw_stars(Canvas& c, int count, int max_y, uint32_t seed) {
    for (int i = 0; i < count; ++i) {
        double x = hash01(i, 0, seed) * c.width(), y = hash01(i, 1, seed) * max_y;
        double bright = std::pow(hash01(i, 2, seed), 3.0);
        double hue = hash01(i, 3, seed);
        Rgb tint = hue < 0.2 ? Rgb{255, 210, 180} : hue > 0.8 ? Rgb{180, 210, 255} : Rgb{255, 255, 255};
        double radius = 0.6 + bright * 1.4;
        for (int py = int(y - 3); py <= int(y + 3); ++py)
            for (int px = int(x - 3); px <= int(x + 3); ++px) {
                double d = std::hypot(px + 0.5 - x, py + 0.5 - y);
                double a = std::exp(-d * d / (radius * radius * 0.6)) * (0.35 + 0.65 * bright);
                c.over(px, py, tint, a);
            }
    }
}

// --- the sunrise -----------------------------------------------------------

constexpr double horizon = 236;
constexpr double sun_x = 410, sun_y = 232, sun_radius = 34;

Rgb morning_sky(double y) {
    static const std::vector<Stop> stops = {{0.0, {14, 12, 52}},    {0.30, {62, 34, 104}},  {0.58, {176, 70, 112}},
                                            {0.78, {240, 124, 84}}, {0.92, {255, 186, 96}}, {1.0, {255, 226, 160}}};
    return ramp(stops, y / horizon);
}

Rgb sky_with_sun(double x, double y) {
    Rgb c = morning_sky(y);
    double d = std::hypot(x - sun_x, (y - sun_y) * 1.3);
    double glow = std::exp(-d / 70.0) * 0.9 + std::exp(-d / 220.0) * 0.35;
    // Faint rays fanning out of the sun.
    double angle = std::atan2(y - sun_y, x - sun_x);
    double rays = std::pow(value_noise(angle * 9.0, 0.0, 17), 3.0) * std::exp(-d / 260.0) * 0.5;
    c = mix(c, Rgb{255, 236, 180}, clamp01(glow + rays));
    return c;
}

void draw_morning_sky(Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) c.set(x, y, sky_with_sun(x + 0.5, y + 0.5));
}

void draw_sun(Canvas& c) {
    for (int y = int(sun_y - sun_radius - 2); y <= int(sun_y + sun_radius + 2); ++y)
        for (int x = int(sun_x - sun_radius - 2); x <= int(sun_x + sun_radius + 2); ++x) {
            double d = std::hypot(x + 0.5 - sun_x, y + 0.5 - sun_y);
            double limb = clamp01(d / sun_radius);
            Rgb col = mix(Rgb{255, 252, 226}, Rgb{255, 206, 110}, limb * limb);
            c.over(x, y, col, clamp01(sun_radius - d + 0.5));
        }
}

// Long thin clouds, lit from below by the sun.
void draw_clouds(Canvas& c) {
    for (int y = 30; y < int(horizon) - 20; ++y)
        for (int x = 0; x < c.width(); ++x) {
            double n = fbm(x / 190.0, y / 11.0, 5, 31);
            double band = smoothstep(30, 90, y) * (1 - smoothstep(170, 215, y));
            double a = smoothstep(0.52, 0.72, n) * band * 0.85;
            double near_sun = std::exp(-std::hypot(x - sun_x, y - sun_y) / 180.0);
            Rgb lit = mix(Rgb{120, 50, 110}, Rgb{255, 150, 110}, clamp01(y / horizon * 0.9 + near_sun * 0.6));
            Rgb rim = mix(lit, Rgb{255, 214, 150}, near_sun * 0.8);
            c.over(x, y, mix(lit, rim, smoothstep(0.6, 0.8, n)), a);
        }
}

// Water between the far hills and the shore: the sky mirrored, with the
// sun's glitter path.
void draw_lake(Canvas& c, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < c.width(); ++x) {
            double depth = (y - top) / double(bottom - top);
            double wave = (value_noise(x / 30.0, y * 0.9, 53) - 0.5) * 6.0 * (0.3 + depth);
            double mirror_y = horizon - (y - top) * 2.2 - 6;
            Rgb col = sky_with_sun(x + wave, std::max(mirror_y, 0.0)) * 0.72;
            double glitter = std::exp(-std::abs(x + wave * 3 - sun_x) / (14 + 50 * depth));
            double sparkle = smoothstep(0.55, 0.9, value_noise(x / 3.0, y * 1.7, 71));
            col = mix(col, Rgb{255, 232, 170}, clamp01(glitter * (0.35 + 0.65 * sparkle)));
            c.set(x, y, col);
        }
}

}  // namespace

Canvas make_sunrise() {
    Canvas c(sunrise_width, sunrise_height, {});
    draw_morning_sky(c);
    draw_stars(c, 90, 110, 5);
    draw_sun(c);
    draw_clouds(c);
    int far_bottom = int(horizon) + 18;
    // Far hills in haze, lit pink; nearer ones darker and cooler.
    draw_ridge(c, 30, 20, 90, 7, far_bottom, [](int x, int, double below) {
        double haze = std::exp(-std::abs(x - sun_x) / 160.0);
        return mix(mix(Rgb{150, 76, 120}, Rgb{226, 126, 116}, haze), Rgb{90, 44, 92}, clamp01(below / 40.0));
    });
    draw_lake(c, far_bottom, far_bottom + 40);
    draw_ridge(c, 42, 26, 140, 11, sunrise_height, [](int x, int, double below) {
        double rim = std::exp(-below / 1.8) * std::exp(-std::abs(x - sun_x) / 220.0);
        return mix(mix(Rgb{64, 28, 66}, Rgb{20, 10, 28}, clamp01(below / 30.0)), Rgb{255, 170, 100}, rim * 0.8);
    });
    draw_ridge(c, 26, 20, 70, 13, sunrise_height, [](int, int y, double) {
        return mix(Rgb{16, 8, 20}, Rgb{0, 0, 0}, smoothstep(290, 318, y));
    });
    // The bottom rows are black so the picture meets the black screen below.
    for (int y = sunrise_height - 12; y < sunrise_height; ++y)
        for (int x = 0; x < sunrise_width; ++x) c.set(x, y, {0, 0, 0});
    return c;
}

namespace {

// --- the night of the opening picture --------------------------------------

constexpr double night_horizon = 330;

Rgb night_sky(double x, double y) {
    static const std::vector<Stop> stops = {
        {0.0, {2, 2, 14}}, {0.45, {10, 14, 52}}, {0.80, {34, 30, 96}}, {1.0, {80, 50, 130}}};
    Rgb c = ramp(stops, y / night_horizon);
    // A band of nebula across the sky in the zoomer's magenta and cyan.
    double band = std::exp(-std::pow((y - 120 - x * 0.18) / 90.0, 2.0));
    double n = fbm(x / 120.0, y / 90.0, 6, 91);
    double m = fbm(x / 60.0 + 7, y / 50.0, 5, 97);
    Rgb cloud = mix(Rgb{150, 40, 170}, Rgb{40, 170, 210}, smoothstep(0.35, 0.65, m));
    c = mix(c, cloud, clamp01(smoothstep(0.45, 0.8, n) * band * 0.55));
    // The set lights the sky around it.
    double halo = std::exp(-std::hypot(x - 320, (y - 170) * 1.1) / 110.0);
    return mix(c, Rgb{90, 60, 200}, halo * 0.45);
}

// The Mandelbrot set hangs in the sky, upright, its rim glowing in the
// zoomer's colours and its heart black.
void draw_sky_set(Canvas& c) {
    constexpr double cx = 320, cy = 150, span = 300;  // picture pixels across 3 units of the plane
    constexpr int samples = 3;
    for (int y = 10; y < 320; ++y)
        for (int x = 150; x < 500; ++x) {
            Rgb sum{};
            double cover = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
                    // Turned a quarter: the set sits upright on the hills, its
                    // antenna pointing to the zenith.
                    double re = -0.6 + (py - cy) / span * 3.0;
                    double im = (px - cx) / span * 3.0;
                    double n = escape_time(re, im, 400);
                    if (n < 0) {
                        sum = sum + Rgb{0, 0, 0};
                        cover += 1;
                    } else {
                        double a = smoothstep(2.0, 16.0, n);
                        sum = sum + zoomer_colour(std::sqrt(n) * 0.55, 2) * a;
                        cover += a;
                    }
                }
            double k = 1.0 / (samples * samples);
            if (cover > 0) c.over(x, y, sum * (1.0 / cover), cover * k);
        }
}

void draw_night_ground(Canvas& c) {
    int bottom = int(night_horizon) + 2;
    draw_ridge(c, 46, 34, 110, 41, bottom, [](int, int, double below) {
        return mix(Rgb{44, 30, 84}, Rgb{14, 10, 36}, clamp01(below / 50.0));
    });
    draw_ridge(c, 22, 18, 60, 43, bottom, [](int, int, double below) {
        return mix(Rgb{20, 14, 44}, Rgb{4, 4, 14}, clamp01(below / 30.0));
    });
}

// The lake mirrors everything above the shore, rippled and darkened.
void draw_night_lake(Canvas& c) {
    int shore = int(night_horizon) + 2;
    for (int y = shore; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            double depth = (y - shore) / double(c.height() - shore);
            double wave = (value_noise(x / 40.0, y * 0.6, 61) - 0.5) * (4 + 22 * depth);
            int mx = std::clamp(int(x + wave), 0, c.width() - 1);
            int my = std::clamp(shore - 1 - (y - shore), 0, shore - 1);
            Rgb col = c.colour(mx, my) * (0.62 - 0.25 * depth);
            double streak = smoothstep(0.62, 0.9, value_noise(x / 70.0, y * 0.8, 67)) * 0.12;
            c.set(x, y, mix(col, Rgb{120, 150, 220}, streak));
        }
}

}  // namespace

Canvas make_opening() {
    Canvas c(opening_width, opening_height, {});
    for (int y = 0; y < opening_height; ++y)
        for (int x = 0; x < opening_width; ++x) c.set(x, y, night_sky(x + 0.5, y + 0.5));
    draw_stars(c, 420, int(night_horizon), 3);
    draw_sky_set(c);
    draw_night_ground(c);
    draw_night_lake(c);
    return c;
}
