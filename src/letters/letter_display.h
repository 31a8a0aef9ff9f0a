// The letters over the zoomer: up to 204 letters bound to the positions of
// the current text page. Every 2 ms tick moves each position's wobble and
// the letters' timers; every 5251 ticks the next page comes, letters glide to
// a matching position of it or fall off the screen, and the free positions
// get new letters falling in from above.
#pragma once

#include <ddraw.h>

#include <cstdint>

#include "letters/glyphs.h"

// The screen the letters fly over, the display's: the letters include
// nothing of the display, so the zoomer, which draws them on it, checks
// that the two agree.
constexpr int letter_screen_width = 640;
constexpr int letter_screen_height = 480;

class LetterDisplay;

// What a letter is doing.
enum class LetterState : int32_t {
    rest = 0,      // at its position
    fall_in = 1,   // dropping from above the screen to its position
    fall_out = 2,  // dropping from its position off the bottom of the screen
    move = 3,      // gliding from its old position to its new one
};

struct LetterSlot {
    uint8_t used;
    RECT glyph;
    uint8_t ch;
    LetterDisplay* owner;
    int32_t column;  // the position it belongs to (while moving: moves to)
    int32_t row;
    LetterState state;
    int32_t old_column;  // while moving: the position it moves from
    int32_t old_row;
    int32_t elapsed;  // ticks since the state was entered
    int32_t delay;    // ticks, counted in elapsed, before the animation begins

    // The letter's 32×32 screen rectangle for this frame; ends animations
    // whose time is up. False, with nothing written, when that released it.
    bool screen_rect(RECT& rect);
    void draw(LPDIRECTDRAWSURFACE target);
};

class LetterDisplay {
public:
    static constexpr int slot_count = 3 * page_positions;
    static constexpr int table_size = 1024;
    static constexpr int page_ticks_limit = 5250;  // a page shows for 5251 ticks
    static constexpr int last_page = page_count - 1;

    LetterDisplay();
    LetterDisplay(const LetterDisplay&) = delete;
    LetterDisplay& operator=(const LetterDisplay&) = delete;

    void tick();
    int32_t alloc_slot();
    void free_slot(int32_t index);
    void draw(LPDIRECTDRAWSURFACE target);

    // Screen position of a page position, with its wobble of this moment.
    int32_t position_x(int32_t row, int32_t column) const;
    int32_t position_y(int32_t row, int32_t column) const;

    int32_t page;
    int32_t page_ticks;
    LetterSlot slots[slot_count];
    int32_t wave_x[page_positions];
    int32_t wave_y[page_positions];
    int32_t cos8[table_size];
    int32_t sin8[table_size];

private:
    void place_letter(int32_t row, int32_t column, unsigned char ch);
    void change_page();
};

// The one letter display, built before the program starts (and before the
// random generator is seeded, so the first page's delays never change).
extern LetterDisplay letter_display;
