// The Mandelbrot set in the colours of the zoomer: its palettes blend black,
// blue, green, cyan, magenta, red and white, never brighter than 240 a channel.
#pragma once

#include "canvas.h"

// Smooth escape count of c = (cx, cy), or a negative value inside the set.
double escape_time(double cx, double cy, int max_iterations);

// One of the zoomer's colour runs: black, then three keys, back to black.
Rgb zoomer_colour(double t, int run);

struct View {
    double centre_x, centre_y;
    double width;  // of the complex plane across the picture
    double angle;  // radians
    int max_iterations;
    double bands;  // colour cycles per escape count
    int run;
    double phase = 0;  // where in the colour run the bands start
};

// Renders the view into a rectangle of the canvas, supersampled.
void draw_fractal(Canvas& canvas, int x0, int y0, int w, int h, const View& view, int samples);
