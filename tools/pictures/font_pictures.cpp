// The letter font and the counter's seven-segment glyphs.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "lettering.h"
#include "pictures.h"

namespace {

// Cells 0..34 in order; 35..39 stay empty.
const std::string font_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ(/)?!.012";

constexpr double letter_size = 30.0;  // pixels per em: capitals about 22 pixels high
constexpr int letter_baseline = 25;   // inside the cell
constexpr int fine = 4;               // rendering scale for outlines and bevels
constexpr double outline_width = 1.6;
constexpr double shadow_offset = 1.5;

// Gold over a dark rim: the fractal cycles through blue, green, cyan, magenta,
// red and white, and a warm bright fill with a near-black edge reads over all
// of them.
Rgb gold(double t) {
    static const std::vector<Stop> stops = {{0.0, {255, 255, 236}},
                                            {0.40, {255, 214, 96}},
                                            {0.50, {214, 104, 24}},
                                            {0.62, {244, 150, 40}},
                                            {1.0, {255, 236, 150}}};
    return ramp(stops, t);
}

LetterStyle font_style(int cell_top) {
    LetterStyle style;
    style.outline = outline_width;
    style.outline_colour = {22, 8, 34};
    style.shadow_dx = shadow_offset;
    style.shadow_dy = shadow_offset;
    style.shadow_colour = {0, 0, 0};
    style.bevel = 1.6;
    style.bevel_light = 0.45;
    double cap_top = cell_top + letter_baseline - 22.0;
    style.fill = [cap_top](double, double y) { return gold((y - cap_top) / 22.0); };
    return style;
}

// Sized so that outline and shadow stay inside the shown 31×31: wide letters
// are narrowed, tall marks made smaller.
Lettering fit_glyph(char ch) {
    double reach = outline_width * 2 + shadow_offset;
    double size = letter_size, width = 1.0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        Lettering g = render_text(font_sans_bold, std::string(1, ch), size, fine, 4, 0, 0, width);
        double w = g.ink_right - g.ink_left + reach, h = g.ink_bottom - g.ink_top + reach;
        if (w <= font_shown - 1 && h <= font_shown - 1) return g;
        if (h > font_shown - 1)
            size *= 0.97;
        else
            width *= 0.96;
    }
    throw std::runtime_error("glyph does not fit");
}

void draw_glyph(Canvas& font, int cell, char ch) {
    int left = cell % font_columns * font_cell, top = cell / font_columns * font_cell;
    Lettering g = fit_glyph(ch);
    double ink_w = g.ink_right - g.ink_left + outline_width * 2 + shadow_offset;
    int pen = int(std::lround((font_shown - ink_w) / 2 + outline_width - g.ink_left));
    // Keep the common baseline unless a mark would leave the cell.
    int baseline = letter_baseline;
    baseline = std::max(baseline, int(std::ceil(outline_width - g.ink_top)));
    baseline = std::min(baseline, int(std::floor(font_shown - outline_width - shadow_offset - g.ink_bottom)));
    Canvas cell_canvas(font_shown, font_shown, {}, 0.0);
    draw_lettering(cell_canvas, g, pen, baseline, font_style(0));
    for (int y = 0; y < font_shown; ++y)
        for (int x = 0; x < font_shown; ++x)
            if (cell_canvas.alpha(x, y) > 0)
                font.set(left + x, top + y, cell_canvas.colour(x, y), cell_canvas.alpha(x, y));
}

}  // namespace

Canvas make_font() {
    Canvas font(font_cell * font_columns, font_cell * font_rows, {}, 0.0);
    for (size_t cell = 0; cell < font_characters.size(); ++cell) draw_glyph(font, int(cell), font_characters[cell]);
    return font;
}

namespace {

// Segments a..g of a 6×7 digit at the glyph's top left: x, y, width, height.
struct Segment {
    int x, y, w, h;
};
constexpr Segment segments[7] = {{1, 0, 4, 1}, {5, 1, 1, 2}, {5, 4, 1, 2}, {1, 6, 4, 1},
                                 {0, 4, 1, 2}, {0, 1, 1, 2}, {1, 3, 4, 1}};
// Bit n lights segment n (a = bit 0) for the digits 0..9.
constexpr int digit_segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Amber light on the dark plate of the frame; unlit segments glow faintly.
Rgb lit(int y) { return mix(Rgb{255, 214, 110}, Rgb{255, 140, 30}, y / 6.0); }
const Rgb unlit{78, 44, 26};

void draw_digit(Canvas& c, int glyph, int digit) {
    for (int s = 0; s < 7; ++s) {
        const Segment& seg = segments[s];
        bool on = digit_segments[digit] >> s & 1;
        for (int y = seg.y; y < seg.y + seg.h; ++y)
            for (int x = seg.x; x < seg.x + seg.w; ++x) c.set(glyph * digit_size + x, y, on ? lit(y) : unlit);
    }
}

void draw_times(Canvas& c, int glyph) {
    constexpr int cross[8][2] = {{1, 3}, {4, 3}, {2, 4}, {3, 4}, {2, 5}, {3, 5}, {1, 6}, {4, 6}};
    for (const auto& p : cross) c.set(glyph * digit_size + p[0], p[1], lit(p[1]));
}

}  // namespace

Canvas make_counter_digits() {
    Canvas c(digit_size * digit_count, digit_size, {}, 0.0);
    for (int glyph = 0; glyph < 10; ++glyph) draw_digit(c, glyph, (glyph + 1) % 10);
    draw_times(c, 10);
    return c;
}
