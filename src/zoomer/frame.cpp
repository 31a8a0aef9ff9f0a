/*
 * Draws one zoomer frame and shows it. The chosen renderer writes into the locked frakscr, which
 * is stretched onto the back buffer, then covered in turn by the letters, himem and the counter
 * before the flip. The view's offsets and magnification are only read here; the palette index is
 * what a frame itself moves on.
 */
#include "zoomer/frame.h"

#include <cinttypes>
#include <cstdio>

#include "display/display.h"
#include "display/errors.h"
#include "letters/letter_display.h"
#include "zoomer/precalc.h"
#include "zoomer/render.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

int32_t palette_index = 0;

static_assert(letter_screen_width == screen_width && letter_screen_height == screen_height,
              "the letters fly over the whole display");

namespace {

constexpr int counter_right = 570;
constexpr int counter_top = 468;

// Gives the cell in the anzeige strip: '7' is cell 6, '0' follows the 9 in cell 9.
int glyph_of(char c) {
    if (c >= '1' && c <= '9') return c - '1';
    if (c == '0') return 9;
    if (c == 'x') return 10;
    return 0;
}

}  // namespace

// While the display is away the zoomer goes on unseen: the navigation keeps
// its steps, the letters fly, and nothing is drawn.
bool zoomer_frame() {
    if (FrameStart start = start_frame(); start != FrameStart::draw) return start == FrameStart::stop;
    LockedSurface frame;
    switch (lock_surface(frakscr, "frak lock", frame)) {
        case Drawing::done: break;
        case Drawing::lost: return false;
        case Drawing::failed: return true;
    }
    if (!frame.pixels) return true;
    const uint16_t* palette = palette_table + palette_index * palette_size;
    // The pointer above is taken before the index moves on, so the first frame uses palette 0; 125
    // is followed by 0.
    palette_index = (palette_index + 1) % cycled_palettes;
    render_version().run(frame.pixels, frame.pitch, palette, depth_offset, angle_offset);
    // DirectDraw will not blit from a locked surface, so the unlock comes before the stretch.
    frakscr->Unlock(nullptr);

    RECT screen{0, 0, screen_width, screen_height}, fractal{0, 0, frame_width, frame_height};
    Drawing shown = drawing("BLIT frak", back_surface->Blt(&screen, frakscr, &fractal, DDBLT_WAIT, nullptr));
    if (shown == Drawing::done) {
        // The letters fly here, under the overlay frame.
        letter_display.draw(back_surface);
        // Where himem holds its key colour, the fractal and the letters stay visible.
        shown =
            drawing("BLIT himem", back_surface->BltFast(0, 0, himem, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
    }
    // A lost surface gives false, so the loop goes on to another frame; a failure gives true and
    // ends it.
    if (shown != Drawing::done) return shown == Drawing::failed;
    if (draw_zoom_counter(back_surface, magnification)) return true;
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    return false;
}

int format_zoom_counter(char* text, int size, int64_t value) {
    return std::snprintf(text, size, "%018" PRId64 "x", value);
}

bool draw_zoom_counter(LPDIRECTDRAWSURFACE surface, int64_t value) {
    char text[32];
    int length = format_zoom_counter(text, sizeof text, value);
    // Eighteen digits and the x are 19 glyphs, 152 pixels, so the text starts at x 418.
    int x = counter_right - counter_glyph_size * length;
    for (int i = 0; i < length; ++i, x += counter_glyph_size) {
        int g = glyph_of(text[i]);
        RECT glyph{g * counter_glyph_size, 0, g * counter_glyph_size + counter_glyph_size, counter_glyph_size};
        switch (drawing("BLIT anzeige",
                        surface->BltFast(x, counter_top, anzeige, &glyph, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT))) {
            case Drawing::done: break;
            case Drawing::lost: return false;  // the frame is given up anyway
            case Drawing::failed: return true;
        }
    }
    return false;
}
