// What the zoomer draws with: its surfaces and its 128 cycling palettes.
#pragma once

#include <ddraw.h>

#include <cstdint>

#include "letters/font.h"

constexpr int palette_count = 128;
constexpr int palette_size = 128;

// The zoomer's surfaces, under their fixed names.
extern LPDIRECTDRAWSURFACE frakscr;  // the fractal as rendered, 300×240, stretched to the screen
extern LPDIRECTDRAWSURFACE himem;    // the overlay frame over fractal and letters, 640×480, keyed
extern LPDIRECTDRAWSURFACE anzeige;  // the magnification counter's glyphs, 88×8, keyed

// Channel weights 0 or 8 of the palettes' key colours: [row][column][red, green, blue].
extern const uint8_t palette_keys[4][4][3];
// 128 palettes of 128 display pixels, one after the other.
extern uint16_t palette_table[palette_count * palette_size];

// Loads the zoomer's pictures into their surfaces (and the letters' font)
// and builds the palettes. True on a failure, which has been reported.
bool visual_load();
// Builds palette_table from palette_keys in the display's pixel format.
void makemap();
