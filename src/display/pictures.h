// 16-bit Targa pictures from the program's resources, and pixel formats.
#pragma once

#include <cstdint>

// Reads RT_RCDATA picture `resource_id` of exactly width × height into
// `pixels`, top row first, as 1-5-5-5. True on failure.
bool load_tga_resource(int resource_id, uint16_t* pixels, int width, int height);
// Converts 1-5-5-5 pixels in place to 5-6-5 when the display needs it.
void widen_555(uint16_t* pixels, int count);
// One display pixel from 8-bit red, green and blue.
uint32_t pack_rgb(uint32_t r, uint32_t g, uint32_t b);

// The transparent colour of colour-keyed surfaces, magenta in the display's
// format; computed once the display is open.
extern uint16_t key_colour;
void compute_key_colour();
