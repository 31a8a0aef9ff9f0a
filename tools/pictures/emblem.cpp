// The emblem that is the program's icon: the Mandelbrot set in a round
// window with a gold rim, drawn at any size (the page's icons draw it larger).
#include "emblem.h"

#include <algorithm>
#include <cmath>

#include "fractal.h"

// Takes 4×4 samples in each pixel and sorts them by distance from the centre: outside the circle,
// on the gold rim, or in the window onto the set. Samples outside add neither colour nor cover, so
// the cover count alone shapes the round, smooth edge.
std::vector<uint8_t> emblem(int size) {
    constexpr int samples = 4;
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    double radius = size * 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum{};
            double cover = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
                    double d = std::hypot(px - radius, py - radius) / radius;  // 0 centre, 1 edge
                    if (d > 1.0) continue;
                    cover += 1;
                    if (d > 0.84) {
                        double t = (py / size);
                        sum = sum + mix(Rgb{255, 236, 150}, Rgb{190, 100, 20}, t);
                        continue;
                    }
                    // The real axis runs down the picture and the imaginary axis across it, so the
                    // set stands upright with its cardioid at the bottom.
                    double re = -0.62 + (py - radius) / radius * 1.55, im = (px - radius) / radius * 1.55;
                    double n = escape_time(re, im, 200);
                    Rgb bg = mix(Rgb{10, 10, 50}, Rgb{40, 10, 70}, py / size);
                    // Quick escapes, up to a count of 2, show plain background; the palette fades
                    // in fully by 10.
                    sum = sum +
                          (n < 0 ? Rgb{0, 0, 0} : mix(bg, zoomer_colour(std::sqrt(n) * 0.5, 2), smoothstep(2, 10, n)));
                }
            size_t i = (size_t(y) * size_t(size) + size_t(x)) * 4;
            double a = cover / (samples * samples);
            // Averages over the covered samples only, which keeps the colour straight. With 8 of
            // 16 covered, alpha is 128 and the colour is undimmed.
            Rgb col = cover > 0 ? sum * (1.0 / cover) : Rgb{};
            rgba[i] = uint8_t(std::lround(std::clamp(col.r, 0.0, 255.0)));
            rgba[i + 1] = uint8_t(std::lround(std::clamp(col.g, 0.0, 255.0)));
            rgba[i + 2] = uint8_t(std::lround(std::clamp(col.b, 0.0, 255.0)));
            rgba[i + 3] = uint8_t(std::lround(a * 255));
        }
    return rgba;
}
