/*
 * Keeps the letters' state and moves it on by ticks, while the drawing code turns it into pixels.
 * tick advances the wobble and the timers, and when a page's time is up change_page gives the
 * living letters new positions or lets them fall. place_letter claims a slot through its used
 * flag; a letter that has fallen out gives it back only when screen_rect runs, so slots come free
 * by drawing, not by ticks.
 */
#include "letters/letter_display.h"

#include <cmath>
#include <cstdlib>
#include <utility>

LetterDisplay letter_display;

namespace {

// About 2π/1023: entry 1023 lies just short of a full turn.
constexpr double wave_step = 0.006141921;
// Works as a remainder only while table_size is a power of two.
constexpr int wave_mask = LetterDisplay::table_size - 1;
constexpr int wave_x_speed = 3;
constexpr int wave_y_speed = 4;
constexpr int wave_spacing = 64;  // phase between neighbouring positions
constexpr int wobble = 8;

constexpr int fall_in_delays = 511;
constexpr int fall_out_delays = 127;
constexpr int move_delays = 63;

}  // namespace

LetterDisplay::LetterDisplay() : page(0), page_ticks(0) {
    for (LetterSlot& s : slots) s = LetterSlot{0, RECT{0, 0, 0, 0}, 0, this, 0, 0, LetterState::rest, 0, 0, 0, 0};
    for (int i = 0; i < table_size; ++i) {
        // The cast cuts toward zero: the offsets are whole pixels from -7 to 8.
        cos8[i] = static_cast<int32_t>(wobble * std::cos(i * wave_step));
        sin8[i] = static_cast<int32_t>(wobble * std::sin(i * wave_step));
    }
    for (int n = 0; n < page_positions; ++n) wave_x[n] = wave_y[n] = n * wave_spacing % table_size;
    // Spaces take a slot and a delay too and give the slot back, so page 0's
    // letters fill the slots in reading order.
    for (int r = 0; r < page_rows; ++r)
        for (int k = 0; k < page_columns; ++k) place_letter(r, k, static_cast<unsigned char>(text_pages[0][r][k]));
}

int32_t LetterDisplay::alloc_slot() {
    for (int32_t i = 0; i < slot_count; ++i)
        if (!slots[i].used) {
            slots[i].used = 1;
            return i;
        }
    return -1;
}

void LetterDisplay::free_slot(int32_t index) { slots[index].used = 0; }

void LetterDisplay::place_letter(int32_t row, int32_t column, unsigned char ch) {
    int32_t index = alloc_slot();
    if (index < 0) return;
    LetterSlot& s = slots[index];
    s.ch = ch;
    s.column = column;
    s.row = row;
    s.state = LetterState::fall_in;
    s.elapsed = 0;
    // Drawn before the glyph is looked up, so a character without one still uses up a random
    // number. With the 250 ticks of the fall, a letter lands after 761 ticks at the latest.
    s.delay = std::rand() & fall_in_delays;
    if (!set_glyph(s.glyph, ch)) free_slot(index);
}

void LetterDisplay::tick() {
    for (int n = 0; n < page_positions; ++n) {
        wave_x[n] = (wave_x[n] + wave_x_speed) & wave_mask;
        wave_y[n] = (wave_y[n] + wave_y_speed) & wave_mask;
    }
    for (LetterSlot& s : slots)
        if (s.used) ++s.elapsed;
    // On the last page the count stays at 0, so tick leaves its text up.
    if (page != last_page) ++page_ticks;
    if (page_ticks > page_ticks_limit) change_page();
}

void LetterDisplay::change_page() {
    bool taken[page_rows][page_columns] = {};
    int32_t order[slot_count];
    for (int i = 0; i < slot_count; ++i) order[i] = i;
    // Swaps each entry, from the end down, with a random one at or before it. Among equal letters
    // this decides which one gets the earlier position.
    for (int n = slot_count; n >= 1; --n) std::swap(order[n - 1], order[std::rand() % n]);
    page = (page + 1) % page_count;
    const auto& text = text_pages[page];

    // Every live letter, in shuffled order, takes the first free position of
    // the new page that shows its character, or falls out from where it is.
    for (int i = 0; i < slot_count; ++i) {
        LetterSlot& s = slots[order[i]];
        if (!s.used) continue;
        bool found = false;
        for (int r = 0; r < page_rows && !found; ++r)
            for (int k = 0; k < page_columns && !found; ++k) {
                unsigned char c = static_cast<unsigned char>(text[r][k]);
                if (c == ' ' || c != s.ch || taken[r][k]) continue;
                // The glide starts from here, so the old position is saved before the new one
                // overwrites it.
                s.old_column = s.column;
                s.old_row = s.row;
                s.column = k;
                s.row = r;
                s.state = LetterState::move;
                s.elapsed = 0;
                s.delay = std::rand() & move_delays;
                taken[r][k] = true;
                found = true;
            }
        if (!found) {
            s.elapsed = 0;
            s.state = LetterState::fall_out;
            s.delay = std::rand() & fall_out_delays;
        }
    }
    // Letters falling out still hold their slots, so 68 leaving and 68 arriving take 136 of the
    // 204.
    for (int r = 0; r < page_rows; ++r)
        for (int k = 0; k < page_columns; ++k)
            if (!taken[r][k] && text[r][k] != ' ') place_letter(r, k, static_cast<unsigned char>(text[r][k]));
    page_ticks = 0;
}
