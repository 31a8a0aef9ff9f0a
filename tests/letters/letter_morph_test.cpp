// The letters' life on the pages: construction, the wobble, page changes,
// matching letters to positions, falling out and falling in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "letters/letter_display.h"

namespace {

using Position = std::pair<int, int>;  // row, column

// The position is row first, then column, the order in which text_pages is indexed.
char page_char(int page, Position p) { return text_pages[page][p.first][p.second]; }

// Ticks to just before the page change; the next tick changes the page.
void to_page_end(LetterDisplay& d) { d.page_ticks = LetterDisplay::page_ticks_limit; }

// The frames release the letters that have fallen out.
void draw_frame(LetterDisplay& d) {
    // Calls screen_rect for its side effects and drops the rectangle: finished moves and falls in
    // come to rest, and finished falls out give their slots back. Ticks alone do neither here.
    for (LetterSlot& s : d.slots)
        if (s.used) {
            RECT r;
            s.screen_rect(r);
        }
}

TEST(LetterMorph, ConstructionPlacesPageZeroInReadingOrder) {
    auto d = std::make_unique<LetterDisplay>();
    EXPECT_EQ(d->page, 0);
    EXPECT_EQ(d->page_ticks, 0);
    // Slots are handed out in reading order and a space takes none, so this counter runs behind
    // the position on the page.
    int slot = 0;
    for (int r = 0; r < page_rows; ++r)
        for (int k = 0; k < page_columns; ++k) {
            char c = text_pages[0][r][k];
            if (c == ' ') continue;
            const LetterSlot& s = d->slots[slot++];
            SCOPED_TRACE(std::string("letter ") + c);
            EXPECT_TRUE(s.used);
            EXPECT_EQ(s.ch, static_cast<uint8_t>(c));
            EXPECT_EQ(s.row, r);
            EXPECT_EQ(s.column, k);
            EXPECT_EQ(s.state, LetterState::fall_in);
            EXPECT_EQ(s.elapsed, 0);
            EXPECT_TRUE(s.delay >= 0 && s.delay <= 511);
            EXPECT_EQ(s.owner, d.get());
            RECT glyph;
            set_glyph(glyph, s.ch);
            EXPECT_EQ(s.glyph.left, glyph.left);
            EXPECT_EQ(s.glyph.top, glyph.top);
        }
    // The slots after the last letter must be free, as page changes take their new letters from
    // there.
    for (int i = slot; i < LetterDisplay::slot_count; ++i) EXPECT_FALSE(d->slots[i].used) << i;
}

// In C, rand without a seed gives the same numbers as after srand(1). A display built right after
// that call must therefore draw the same delays as the global one, provided no rand call came
// before the global was built.
TEST(LetterMorph, FirstPageDelaysComeFromTheUnseededGenerator) {
    // The program's display was built before anything drew a number.
    std::srand(1);
    auto fresh = std::make_unique<LetterDisplay>();
    for (int i = 0; i < LetterDisplay::slot_count; ++i)
        EXPECT_EQ(letter_display.slots[i].delay, fresh->slots[i].delay) << i;
}

TEST(LetterMorph, WaveTables) {
    auto d = std::make_unique<LetterDisplay>();
    // Fractions are dropped toward zero: entry 1023 of the cosine is about 7.9998 and is stored as
    // 7. The 8 at entry 0 has no counterpart on the negative side, so the range is -7 to 8.
    EXPECT_EQ(d->cos8[0], 8);
    EXPECT_EQ(d->cos8[1023], 7) << "just short of a full turn";
    EXPECT_EQ(d->sin8[0], 0);
    EXPECT_EQ(d->sin8[256], 7);
    EXPECT_EQ(d->cos8[512], -7);
    for (int i = 0; i < LetterDisplay::table_size; ++i) {
        EXPECT_TRUE(d->cos8[i] >= -7 && d->cos8[i] <= 8) << i;
        EXPECT_TRUE(d->sin8[i] >= -7 && d->sin8[i] <= 7) << i;
    }
    // Neighbours in a row are 64 entries apart in x, wrapped to the table: 67 * 64 = 4288, less
    // four turns of 1024, is 192.
    EXPECT_EQ(d->wave_x[1], 64);
    EXPECT_EQ(d->wave_y[17], 64) << "each row starts 64 after the row above";
    EXPECT_EQ(d->wave_x[67], 67 * 64 % 1024);
}

TEST(LetterMorph, PhasesWrap) {
    auto d = std::make_unique<LetterDisplay>();
    // Each tick adds 3 to an x phase and 4 to a y phase. Both of these pass the end of the table:
    // 1022 + 3 and 1021 + 4 are 1025, which wraps to 1.
    d->wave_x[5] = 1022;
    d->wave_y[5] = 1021;
    d->tick();
    EXPECT_EQ(d->wave_x[5], 1);
    EXPECT_EQ(d->wave_y[5], 1);
    EXPECT_EQ(d->wave_x[0], 3);
    EXPECT_EQ(d->wave_y[0], 4);
    // The same tick also advances the letters' own clocks.
    EXPECT_EQ(d->slots[0].elapsed, 1);
}

TEST(LetterMorph, PagesChangeOnEvery5251stTickUntilTheLast) {
    auto d = std::make_unique<LetterDisplay>();
    for (int page = 0; page < 3; ++page) {
        // 5250 ticks must leave the page alone and the next one must change it and start the count
        // again, so each page gets exactly 5251 ticks.
        for (int i = 0; i < 5250; ++i) d->tick();
        EXPECT_EQ(d->page, page) << "not yet after 5250 ticks";
        d->tick();
        EXPECT_EQ(d->page, page + 1);
        EXPECT_EQ(d->page_ticks, 0);
        draw_frame(*d);
    }
    // Jumps to the last page. 20000 ticks would be enough for three more changes, but here even
    // the count of ticks must stand still.
    d->page = LetterDisplay::last_page;
    d->page_ticks = 0;
    for (int i = 0; i < 20000; ++i) d->tick();
    EXPECT_EQ(d->page, LetterDisplay::last_page);
    EXPECT_EQ(d->page_ticks, 0);
}

// After every change, the letters that hold a position are exactly the
// page's letters, one each, and each moved to the first free occurrence of
// its character in reading order.
TEST(LetterMorph, EveryPageChangeGivesEachPositionOneMatchingLetter) {
    // A fixed seed, so that a failure comes back with the same delays.
    std::srand(7);
    auto d = std::make_unique<LetterDisplay>();
    for (int change = 1; change < page_count; ++change) {
        SCOPED_TRACE("to page " + std::to_string(change));
        // What each slot held before the change, kept because the change overwrites positions and
        // states in place.
        struct Before {
            bool used;
            uint8_t ch;
            RECT glyph;
            Position at;
        } before[LetterDisplay::slot_count];
        for (int i = 0; i < LetterDisplay::slot_count; ++i) {
            const LetterSlot& s = d->slots[i];
            before[i] = {bool(s.used), s.ch, s.glyph, {s.row, s.column}};
        }
        to_page_end(*d);
        d->tick();
        ASSERT_EQ(d->page, change);

        // held gathers the positions taken after the change, and moved_to those taken by letters
        // that were already there, sorted by character.
        std::set<Position> held;
        std::map<char, std::set<Position>> moved_to;
        for (int i = 0; i < LetterDisplay::slot_count; ++i) {
            const LetterSlot& s = d->slots[i];
            if (!s.used) continue;
            Position at{s.row, s.column};
            EXPECT_EQ(s.elapsed, 0);
            switch (s.state) {
                case LetterState::move:
                    EXPECT_TRUE(before[i].used);
                    EXPECT_EQ(s.ch, before[i].ch) << "a moving letter keeps its character";
                    EXPECT_EQ(s.glyph.left, before[i].glyph.left);
                    EXPECT_EQ(s.glyph.top, before[i].glyph.top);
                    EXPECT_EQ((Position{s.old_row, s.old_column}), before[i].at);
                    EXPECT_LE(s.delay, 63);
                    moved_to[static_cast<char>(s.ch)].insert(at);
                    break;
                case LetterState::fall_out:
                    EXPECT_TRUE(before[i].used);
                    EXPECT_EQ(at, before[i].at) << "falls out from where it stood";
                    EXPECT_LE(s.delay, 127);
                    // Goes on to the next slot: a letter falling out still has a row and column
                    // but no longer holds that position, so it must not reach the checks below the
                    // switch.
                    continue;
                case LetterState::fall_in: EXPECT_LE(s.delay, 511); break;
                default: ADD_FAILURE() << "state " << static_cast<int>(s.state);
            }
            EXPECT_EQ(static_cast<uint8_t>(page_char(change, at)), s.ch);
            // insert reports false for a position that is already in the set, which would mean two
            // letters on one place.
            EXPECT_TRUE(held.insert(at).second) << "two letters at " << at.first << "," << at.second;
        }
        for (int r = 0; r < page_rows; ++r)
            for (int k = 0; k < page_columns; ++k) {
                char c = page_char(change, {r, k});
                // A zero character counts as empty, like a space, so a row may end before the last
                // column.
                EXPECT_EQ(held.count({r, k}), c != ' ' && c != '\0' ? 1u : 0u) << r << "," << k;
            }
        // If n letters with the same character moved, they must hold its first n places on the
        // page, and letters falling in get the later ones. With two moved E's, for instance, the
        // third E of the page is a new letter.
        for (const auto& [c, positions] : moved_to) {
            size_t first = 0;
            for (int r = 0; r < page_rows && first < positions.size(); ++r)
                for (int k = 0; k < page_columns && first < positions.size(); ++k)
                    if (page_char(change, {r, k}) == c) {
                        EXPECT_TRUE(positions.count({r, k})) << c << " skipped the free " << r << "," << k;
                        ++first;
                    }
        }
        // Plays 5200 ticks with a frame every 8. That is too few to change the page, but enough
        // for the longest wait and fall, 511 + 250 ticks, so the next change starts with all
        // letters settled and the fallen ones released.
        for (int i = 0; i < 5200; i += 8) {
            for (int t = 0; t < 8; ++t) d->tick();
            draw_frame(*d);
        }
    }
}

TEST(LetterMorph, ALetterStillFallingOutIsMatchedAtTheNextChange) {
    auto d = std::make_unique<LetterDisplay>();
    // With every other slot free, the falling E is the only letter that can be matched.
    for (LetterSlot& s : d->slots) s.used = 0;
    LetterSlot& s = d->slots[9];
    s.used = 1;
    s.ch = 'E';  // page 1's first E is the one of "LEAN", row 0, column 3
    set_glyph(s.glyph, 'E');
    s.state = LetterState::fall_out;
    s.row = 2;
    s.column = 7;
    s.elapsed = 100;
    to_page_end(*d);
    d->tick();
    // The letter turns round: the move starts from the position it was falling from, and it takes
    // the first E instead of a new letter.
    EXPECT_EQ(s.state, LetterState::move);
    EXPECT_EQ(s.old_row, 2);
    EXPECT_EQ(s.old_column, 7);
    EXPECT_EQ(s.row, 0);
    EXPECT_EQ(s.column, 3) << "the first E in reading order";
}

TEST(LetterMorph, NoFreeSlotLeavesThePositionEmpty) {
    auto d = std::make_unique<LetterDisplay>();
    // Fills every slot with a character that no page position can use, so that nothing matches.
    for (LetterSlot& s : d->slots) s.used = 1, s.ch = '#', s.state = LetterState::rest;
    to_page_end(*d);
    d->tick();  // every '#' falls out; no slot is left for page 1's letters
    for (const LetterSlot& s : d->slots) EXPECT_EQ(s.state, LetterState::fall_out);
    // A letter falling out keeps its slot until a frame releases it, so directly after the change
    // there is none to give. Freeing 77 by hand makes it the one possible answer.
    EXPECT_EQ(d->alloc_slot(), -1);
    d->free_slot(77);
    EXPECT_EQ(d->alloc_slot(), 77);
}

}  // namespace
