/*
 * Reads the zoomer's pictures, turns them into surfaces and computes the palettes that colour the
 * fractal. The surfaces are globals and null until visual_load makes them; as its last step it
 * calls makemap, which blends a small grid of key colours into palette_table.
 */
#include "zoomer/visuals.h"

#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"

LPDIRECTDRAWSURFACE frakscr = nullptr;
LPDIRECTDRAWSURFACE himem = nullptr;
LPDIRECTDRAWSURFACE anzeige = nullptr;

// Column 0 is black in every row. As column 3 blends back into column 0, each palette both starts
// and ends in black.
const uint8_t palette_keys[4][4][3] = {
    {{0, 0, 0}, {0, 0, 8}, {0, 8, 0}, {8, 0, 0}},
    {{0, 0, 0}, {0, 8, 0}, {0, 8, 8}, {8, 0, 0}},
    {{0, 0, 0}, {0, 8, 8}, {8, 0, 8}, {8, 0, 0}},
    {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {8, 8, 8}},
};

uint16_t palette_table[palette_count * palette_size];

namespace {

constexpr int overlay_picture = 139;
constexpr int font_picture = 131;
constexpr int digits_picture = 145;

}  // namespace

// All three pictures are read before the first surface is made, so an unreadable one returns with
// the surfaces untouched.
bool visual_load() {
    // A staging buffer that cannot be had fails like a picture that cannot be read.
    PictureBuffer overlay = load_picture(overlay_picture, screen_width, screen_height, "initgfx IDR_DATA6");
    if (!overlay) return true;
    PictureBuffer letters = load_picture(font_picture, font_width, font_height, "initgfx font.tga");
    if (!letters) return true;
    PictureBuffer digits =
        load_picture(digits_picture, counter_glyphs_width, counter_glyph_size, "initgfx tvk_8x8_digi.tga");
    if (!digits) return true;
    compute_key_colour();

    if (create_offscreen_surface(frakscr, frame_width, frame_height, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                 "CreateSurface for frakscr on systemmemory", "visual_loadgame", "no RAM for fragscr"))
        return true;
    // The buffer is handed over here, so overlay must not be used afterwards; the same goes for
    // digits and letters below.
    if (create_picture_surface(himem, std::move(overlay),
                               {screen_width, screen_height, "CreateSurface for bigmap on systemmemory",
                                "visual_loadgame", "no RAM for himem", "himem-lock for writeing", "makemap", true}))
        return true;
    if (create_picture_surface(anzeige, std::move(digits),
                               {counter_glyphs_width, counter_glyph_size, "CreateSurface for angeige on systemmemory",
                                "visual_load", "no RAM for anzeige", "anzeige-lock for writeing", "makemap", true}))
        return true;
    if (create_picture_surface(font, std::move(letters),
                               {font_width, font_height, "CreateSurface for font on systemmemory", "visual_load",
                                "no RAM for band", "himem-lock for writeing", "makemap", true}))
        return true;
    makemap();
    return false;
}

// Along the palettes the key row blends into the next in 32 steps; along the
// entries the key column blends into the next. The weights add up to 31
// while the sum is divided by 32, so no channel exceeds 240.
void makemap() {
    for (int p = 0; p < palette_count; ++p) {
        // Row 3 wraps to row 0. Palette 127 has f = 31, which gives row 0 the full weight, so it
        // equals palette 0 and the cycle closes without a jump.
        int kr = p / 32, f = p % 32, next_row = (kr + 1) % 4;
        for (int e = 0; e < palette_size; ++e) {
            // The next column has full weight at g = 31 and is the starting column at g = 0, so
            // entries 31 and 32 share one colour.
            int kc = e / 32, g = e % 32, next_column = (kc + 1) % 4;
            uint32_t channel[3];
            for (int c = 0; c < 3; ++c) {
                int a = palette_keys[kr][kc][c] * (31 - f) + palette_keys[next_row][kc][c] * f;
                int b = palette_keys[kr][next_column][c] * (31 - f) + palette_keys[next_row][next_column][c] * f;
                // Palette 0, entry 48: kc = 1 and g = 16, so green is 248 * 16 / 32 = 124 and blue
                // 248 * 15 / 32 = 116, rounded down.
                channel[c] = static_cast<uint32_t>((a * (31 - g) + b * g) / 32);
            }
            palette_table[p * palette_size + e] = static_cast<uint16_t>(pack_rgb(channel[0], channel[1], channel[2]));
        }
    }
}
