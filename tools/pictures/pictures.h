// Every picture of the show, each made from code alone.
#pragma once

#include <vector>

#include "canvas.h"

Canvas make_font();                  // the 32×32 letter cells
Canvas make_counter_digits();        // the magnification counter's glyphs
Canvas make_overlay();               // the zoomer's frame
Canvas make_sunrise();               // the opening scene's picture
Canvas make_presents();              // the lettering the bars form
Canvas make_opening();               // the picture that unrolls before the title
Canvas make_ending(int index);       // the three closing pictures, 0..2
Canvas make_logo();                  // the title's logo
std::vector<IconImage> make_icon();  // the window's icon, every size

// Cell geometry of the letter font, shared with the overlay's layout.
constexpr int font_cell = 32;
constexpr int font_columns = 8;
constexpr int font_rows = 5;
constexpr int font_shown = 31;  // the last row and column of a cell are never drawn

// Glyphs of the counter.
constexpr int digit_size = 8;
constexpr int digit_count = 11;
