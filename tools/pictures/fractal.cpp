/*
 * Computes Mandelbrot colours: escape_time yields a fractional count, or -1 for points taken as
 * inside, and zoomer_colour turns a position into a cyclic palette colour. draw_fractal joins the
 * two over a rotated view and averages several samples a pixel.
 */
#include "fractal.h"

#include <cmath>

double escape_time(double cx, double cy, int max_iterations) {
    // Points in the main cardioid and the period-2 bulb never escape.
    double q = (cx - 0.25) * (cx - 0.25) + cy * cy;
    if (q * (q + (cx - 0.25)) <= 0.25 * cy * cy) return -1;
    if ((cx + 1) * (cx + 1) + cy * cy <= 0.0625) return -1;
    double x = 0, y = 0;
    for (int i = 0; i < max_iterations; ++i) {
        double xx = x * x, yy = y * y;
        // The logarithms remove the steps between whole counts. A squared radius just over 256 at
        // step i gives about i - 1, and so does 65536 one step later.
        if (xx + yy > 256.0) return i + 1 - std::log2(std::log2(xx + yy) * 0.5);
        // y comes first because it needs the old x.
        y = 2 * x * y + cy;
        x = xx - yy + cx;
    }
    return -1;
}

namespace {

constexpr double full = 240.0;
const Rgb black{0, 0, 0}, blue{0, 0, full}, green{0, full, 0}, cyan{0, full, full}, magenta{full, 0, full},
    red{full, 0, 0}, white{full, full, full};

// The key rows of the zoomer's palettes, one run each.
const Rgb runs[4][3] = {{blue, green, red}, {green, cyan, red}, {cyan, magenta, red}, {green, blue, white}};

}  // namespace

Rgb zoomer_colour(double t, int run) {
    // Wraps into one palette cycle, negatives too: -0.25 becomes 0.75. With t = 0.3, p is 1.2, a
    // fifth of the way from key 1 to key 2.
    t -= std::floor(t);
    const Rgb keys[5] = {black, runs[run][0], runs[run][1], runs[run][2], black};
    double p = t * 4;
    int i = int(p);
    return mix(keys[i], keys[i + 1], p - i);
}

void draw_fractal(Canvas& canvas, int x0, int y0, int w, int h, const View& view, int samples) {
    // One scale serves both axes, so the height shown follows from the shape of the target.
    double scale = view.width / w;
    double ca = std::cos(view.angle), sa = std::sin(view.angle);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb sum{};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double px = (x + (sx + 0.5) / samples - w * 0.5) * scale;
                    double py = (y + (sy + 0.5) / samples - h * 0.5) * scale;
                    double cx = view.centre_x + px * ca - py * sa;
                    double cy = view.centre_y + px * sa + py * ca;
                    double n = escape_time(cx, cy, view.max_iterations);
                    // Colour by the logarithm of the count: deep views keep their bands as
                    // close together as shallow ones.
                    if (n >= 0) sum = sum + zoomer_colour(std::log(n + 1.0) * view.bands + view.phase, view.run);
                }
            }
            // Inside samples add nothing but still count, so the set is black and its edge darkens
            // smoothly.
            canvas.set(x0 + x, y0 + y, sum * (1.0 / (samples * samples)));
        }
    }
}
