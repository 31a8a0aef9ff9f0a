// The letters' text and their shapes: 16 pages of 4 rows of 17 positions,
// and the mapping of a character to its 32×32 cell in the font picture.
#pragma once

#include <windows.h>

constexpr int page_count = 16;
constexpr int page_rows = 4;
constexpr int page_columns = 17;
constexpr int row_bytes = 18;  // 17 positions and the terminator
constexpr int page_positions = page_rows * page_columns;

// Character of page p, row r, column k; pages 9 to 15 end their rows with a
// NUL in column 16, which holds no letter.
extern const char text_pages[page_count][page_rows][row_bytes];

// Fills `glyph` with the font rectangle of `ch` (right and bottom 31 past
// left and top) and returns true when the character has a glyph; otherwise
// the rectangle is (0, 0, 31, 31) and the result false.
bool set_glyph(RECT& glyph, unsigned char ch);
