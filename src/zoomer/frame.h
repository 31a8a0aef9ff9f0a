// One frame of the zoomer: the fractal by table look-ups, stretched to the
// screen, the letters, the overlay frame, the magnification counter, the flip.
#pragma once

#include <ddraw.h>

#include <cstdint>

constexpr int cycled_palettes = 126;

// The counter's glyphs: 1 to 9, 0 and x, 8×8 each, side by side in one row.
constexpr int counter_glyph_size = 8;
constexpr int counter_glyph_count = 11;
constexpr int counter_glyphs_width = counter_glyph_count * counter_glyph_size;

// The palette of the next frame, 0..125.
extern int32_t palette_index;

// Draws and shows one frame of the zoomer. True when the zoomer is to end:
// the display failed or is gone.
bool zoomer_frame();
// Draws the magnification right-aligned to x 570 at y 468. True when a
// glyph could not be drawn (reported).
bool draw_zoom_counter(LPDIRECTDRAWSURFACE surface, int64_t magnification);
// The counter's text: at least 18 digits, then an x.
int format_zoom_counter(char* text, int size, int64_t magnification);
