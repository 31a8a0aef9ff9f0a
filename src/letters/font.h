// The letters' surface: 256×160, ten rows of eight 32×32 glyphs. The zoomer
// loads it with its own pictures; the letters draw from it.
#pragma once

#include <ddraw.h>

extern LPDIRECTDRAWSURFACE font;
