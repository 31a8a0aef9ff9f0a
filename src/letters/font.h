// The letters' surface: 256×160, five rows of eight 32×32 glyph cells. The
// zoomer loads it with its own pictures; the letters draw from it.
#pragma once

#include <ddraw.h>

constexpr int font_cell_size = 32;
constexpr int font_columns = 8;
constexpr int font_rows = 5;
constexpr int font_cells = font_columns * font_rows;
constexpr int font_width = font_columns * font_cell_size;
constexpr int font_height = font_rows * font_cell_size;

extern LPDIRECTDRAWSURFACE font;  // the font picture, magenta transparent
