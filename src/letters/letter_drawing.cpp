// Where each letter stands in a frame, and its glyph copied there from the
// font with the font's key colour left transparent.
#include <cmath>
#include <numbers>

#include "letters/letter_display.h"
#include "letters/font.h"

LPDIRECTDRAWSURFACE font = nullptr;

namespace {

constexpr int left_edge = 150;
constexpr int top_edge = 50;
constexpr int column_spacing = 28;  // glyphs are 32 wide: neighbours overlap
constexpr int row_spacing = 32;
constexpr int letter_size = font_cell_size;
constexpr int above_screen = -letter_size;
constexpr int screen_bottom = letter_screen_height;
constexpr int clip_top = 0;
constexpr int clip_bottom = 470;
constexpr int clip_right = letter_screen_width;

constexpr int fall_ticks = 250;
constexpr int move_ticks = 400;
constexpr double fall_rate = 0.004;   // 1 / fall_ticks
constexpr double move_rate = 0.0025;  // 1 / move_ticks

// The share of an animation that has passed, 0 while it still waits.
double progress(int32_t d, double rate) { return d < 0 ? 0.0 : d * rate; }

}  // namespace

int32_t LetterDisplay::position_x(int32_t row, int32_t column) const {
    return left_edge + column_spacing * column + cos8[wave_x[row * page_columns + column]];
}

int32_t LetterDisplay::position_y(int32_t row, int32_t column) const {
    return top_edge + row_spacing * row + sin8[wave_y[row * page_columns + column]];
}

bool LetterSlot::screen_rect(RECT& rect) {
    int32_t x = owner->position_x(row, column), y = owner->position_y(row, column);
    int32_t d = elapsed - delay;
    switch (state) {
        case LetterState::fall_in:
            if (d < fall_ticks) {
                double t = progress(d, fall_rate), t2 = t * t;
                y = static_cast<int32_t>(y * t2 + above_screen * (1 - t2));
            } else {
                state = LetterState::rest;
            }
            break;
        case LetterState::fall_out:
            if (d >= fall_ticks) {
                used = 0;
                return false;
            }
            {
                double t = progress(d, fall_rate), t2 = t * t;
                y = static_cast<int32_t>(y * (1 - t2) + screen_bottom * t2);
            }
            break;
        case LetterState::move:
            if (d < move_ticks) {
                double o = (1 - std::cos(std::numbers::pi * progress(d, move_rate))) * 0.5;
                int32_t x0 = owner->position_x(old_row, old_column), y0 = owner->position_y(old_row, old_column);
                x = static_cast<int32_t>(x0 * (1 - o) + x * o);
                y = static_cast<int32_t>(y0 * (1 - o) + y * o);
            } else {
                state = LetterState::rest;
            }
            break;
        case LetterState::rest: break;
        // A state that no animation has (a slot written by something else)
        // is set to rest and stands at its position, as a resting letter does.
        default: state = LetterState::rest; break;
    }
    rect = RECT{x, y, x + letter_size, y + letter_size};
    return true;
}

void LetterSlot::draw(LPDIRECTDRAWSURFACE target) {
    if (!used) return;
    RECT at;
    if (!screen_rect(at)) return;
    // The screen rectangle is 32 high and wide, the glyph 31: the glyph loses
    // exactly what the rectangle overshoots.
    RECT src = glyph;
    if (at.top < clip_top) {
        src.top -= at.top - clip_top;
        at.top = clip_top;
    }
    if (at.bottom > clip_bottom) {
        src.bottom -= at.bottom - clip_bottom;
        at.bottom = clip_bottom;
    }
    if (at.right > clip_right) {
        src.right -= at.right - clip_right;
        at.right = clip_right;
    }
    if (src.bottom <= src.top || src.right <= src.left) return;
    // A letter that cannot be copied is left out of this frame.
    target->BltFast(static_cast<DWORD>(at.left), static_cast<DWORD>(at.top), font, &src,
                    DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
}

void LetterDisplay::draw(LPDIRECTDRAWSURFACE target) {
    for (LetterSlot& s : slots)
        if (s.used) s.draw(target);
}
