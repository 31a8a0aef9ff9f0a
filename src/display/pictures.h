// 16-bit Targa pictures from the program's resources, and pixel formats.
#pragma once

#include <cstdint>
#include <memory>

// Reads RT_RCDATA picture `resource_id` of exactly width × height into
// `pixels`, top row first, as 1-5-5-5. True on failure.
bool load_tga_resource(int resource_id, uint16_t* pixels, int width, int height);

using PictureBuffer = std::unique_ptr<uint16_t[]>;

// The "Fehler" box of a scene that cannot be given a picture's buffer.
// Without a function named, the buffer's failure is reported like a picture
// that cannot be read.
struct NoRamReport {
    const char* function_name = nullptr;
    const char* message = nullptr;
};

enum class PictureFormat {
    display,     // widened to 5-6-5 when the display has it
    stored_555,  // as the resource holds it
};

// Picture `resource_id` of width × height in a buffer of its own, top row
// first. Null once its failure has been reported: a picture that cannot be
// read (after load_tga_resource's own box for a missing one) as the DX error
// `label` with picture_not_found, a buffer that cannot be had by `no_ram`.
PictureBuffer load_picture(int resource_id, int width, int height, const char* label, NoRamReport no_ram = {},
                           PictureFormat format = PictureFormat::display);

// Converts 1-5-5-5 pixels in place to 5-6-5 when the display needs it.
void widen_555(uint16_t* pixels, int count);
// One display pixel from 8-bit red, green and blue.
uint32_t pack_rgb(uint32_t r, uint32_t g, uint32_t b);

// The transparent colour of colour-keyed surfaces, magenta in the display's
// format; computed once the display is open.
extern uint16_t key_colour;
void compute_key_colour();
