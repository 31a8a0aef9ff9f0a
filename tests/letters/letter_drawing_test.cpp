// Where letters stand in a frame, how they are clipped, and how they lie
// between the fractal and the overlay frame, drawn with the real font.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/pictures.h"
#include "letters/letter_display.h"
#include "support.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"
#include "zoomer/visuals.h"

namespace {

// Phases at which the wobble is 0 in both directions: positions (0, 0) and
// (0, 1) then stand at (150, 50) and (178, 50).
void still_wobble(LetterDisplay& d) {
    // A cosine is 0 a quarter turn in, which is entry 256 of the 1024-entry tables, and a sine is
    // 0 at entry 0. Setting every phase makes each position exact, whatever its row and column.
    for (int n = 0; n < page_positions; ++n) {
        d.wave_x[n] = 256;
        d.wave_y[n] = 0;
    }
}

// Leaves a single letter in the display, so that what a test sees can come from no other slot. The
// M belongs at (0, 1) and came from (0, 0), so a move runs from x 150 to x 178. The reference
// points into the display, and the next call overwrites the same slot 0.
LetterSlot& only_letter(LetterDisplay& d, LetterState state, int delay, int elapsed) {
    for (LetterSlot& s : d.slots) s.used = 0;
    LetterSlot& s = d.slots[0];
    s.used = 1;
    s.ch = 'M';
    set_glyph(s.glyph, 'M');
    s.state = state;
    s.row = 0;
    s.column = 1;
    s.old_row = 0;
    s.old_column = 0;
    s.delay = delay;
    s.elapsed = elapsed;
    return s;
}

// One moment of an animation: d is the time since the letter's delay ran out, negative while it
// still waits, and after is the state that asking for the rectangle leaves behind.
struct RectCase {
    LetterState state;
    int d;
    int x, y;
    LetterState after;
};

TEST(LetterPositions, FallsAndMovesAtTellingTimes) {
    auto display = std::make_unique<LetterDisplay>();
    still_wobble(*display);
    ASSERT_EQ(display->position_x(0, 0), 150);
    ASSERT_EQ(display->position_x(0, 1), 178);
    ASSERT_EQ(display->position_y(0, 1), 50);
    using enum LetterState;
    // The falls are quadratic over 250 ticks. Falling in covers 82 lines from -32 to 50, so at 125
    // a quarter is done: -32 + 20.5 = -11.5, cut to -11. Falling out covers 430 lines from 50, and
    // 50 + 107.5 gives 157. The move is eased over 400 ticks: at 100 it has covered 4 of its 28
    // pixels, where a steady one would have covered 7. Unknown states end up as rest.
    const RectCase cases[] = {
        {fall_in, -40, 178, -32, fall_in},
        {fall_in, 0, 178, -32, fall_in},
        {fall_in, 125, 178, -11, fall_in},
        {fall_in, 249, 178, 49, fall_in},
        {fall_in, 250, 178, 50, rest},
        {fall_out, -3, 178, 50, fall_out},
        {fall_out, 125, 178, 157, fall_out},
        {fall_out, 249, 178, 476, fall_out},
        {move, -10, 150, 50, move},
        {move, 100, 154, 50, move},
        {move, 399, 177, 50, move},
        {move, 400, 178, 50, rest},
        {rest, 0, 178, 50, rest},
        {LetterState{7}, 0, 178, 50, rest},
        {LetterState{-1}, 125, 178, 50, rest},
    };
    for (const RectCase& c : cases) {
        // With a delay of 20, d = -40 gives an elapsed time of -20, so the waiting cases also
        // cover a negative clock.
        LetterSlot& s = only_letter(*display, c.state, 20, 20 + c.d);
        RECT r;
        // An assertion, because r has no values to compare when screen_rect returns false.
        ASSERT_TRUE(s.screen_rect(r)) << static_cast<int>(c.state) << " at " << c.d;
        EXPECT_EQ(r.left, c.x) << static_cast<int>(c.state) << " at " << c.d;
        EXPECT_EQ(r.top, c.y) << static_cast<int>(c.state) << " at " << c.d;
        EXPECT_EQ(r.right, c.x + 32);
        EXPECT_EQ(r.bottom, c.y + 32);
        // Asking for the rectangle is also what ends an animation: fall_in at 250 and move at 400
        // come back as rest.
        EXPECT_EQ(s.state, c.after) << static_cast<int>(c.state) << " at " << c.d;
        EXPECT_TRUE(s.used);
    }
    // At 250 a fall out is over. screen_rect then returns false, frees the slot and leaves the
    // caller's rectangle as it was.
    LetterSlot& gone = only_letter(*display, LetterState::fall_out, 0, 250);
    RECT untouched{1, 2, 3, 4};
    EXPECT_FALSE(gone.screen_rect(untouched));
    EXPECT_FALSE(gone.used) << "a letter that has fallen out is released";
    EXPECT_EQ(untouched.left, 1);
}

TEST(LetterPositions, TheWobbleMovesEveryAnimation) {
    auto display = std::make_unique<LetterDisplay>();
    still_wobble(*display);
    // Phase 1 belongs to position (0, 1), where the letter rests. The wobble adds to the still
    // position: 178 + 8 = 186 and 50 + 7 = 57.
    display->wave_x[1] = 0;    // cos8 8
    display->wave_y[1] = 256;  // sin8 7
    LetterSlot& s = only_letter(*display, LetterState::rest, 0, 0);
    RECT r;
    s.screen_rect(r);
    EXPECT_EQ(r.left, 186);
    EXPECT_EQ(r.top, 57);
}

class LetterDrawing : public test::Fresh {
protected:
    // The order matters: the display needs a window, and the font can be read back only once
    // visual_load has filled it. The font's pixels are copied here so that the expected picture
    // doesn't depend on the code that draws letters.
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
        font_pixels = test::surface_pixels(font, 256, 160);
        fill_background();
        display = std::make_unique<LetterDisplay>();
        still_wobble(*display);
    }

    // A busy background, so that any pixel the letters should leave alone shows.
    static uint16_t background(int x, int y) { return static_cast<uint16_t>(x * 7 + y * 131 + 1); }
    // The sum is cut to 16 bits, so it wraps near the bottom right corner: 67223 at (639, 479)
    // becomes 1687. The surface has to be unlocked again before anything can be blitted to it.
    void fill_background() {
        LockedSurface locked;
        ASSERT_EQ(lock_surface(back_surface, "", locked), Drawing::done);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) locked.row(y)[x] = background(x, y);
        back_surface->Unlock(nullptr);
    }
    // The glyph rectangle is in font coordinates, and the copy holds 256 pixels to a row, so gx
    // and gy count from the glyph's own top left corner.
    uint16_t font_pixel(const RECT& glyph, int gx, int gy) const {
        return font_pixels[(glyph.top + gy) * 256 + glyph.left + gx];
    }
    // What the back buffer should show at (x, y) with one glyph whose
    // unclipped top left corner is (left, top), glyph rows first_row..last_row.
    uint16_t expected(const RECT& glyph, int left, int top, int x, int y, int first_row, int last_row,
                      int last_column) const {
        // Turns the screen position into one inside the glyph. The range check comes before the
        // font is read, so a pixel beside the glyph or in a clipped row never becomes an index
        // into the font.
        int gx = x - left, gy = y - top;
        if (gx < 0 || gx > last_column || gy < first_row || gy > last_row) return background(x, y);
        uint16_t p = font_pixel(glyph, gx, gy);
        return p == key_colour ? background(x, y) : p;
    }
    // Compares the whole screen and not just the glyph's surroundings, so a stray pixel anywhere
    // counts. Every mismatch is counted, but only the first five are listed, to keep a badly wrong
    // picture from flooding the output.
    void expect_one_glyph(const RECT& glyph, int left, int top, int first_row, int last_row, int last_column) {
        auto shown = test::surface_pixels(back_surface, 640, 480);
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (shown[y * 640 + x] != expected(glyph, left, top, x, y, first_row, last_row, last_column) &&
                    ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }

    std::vector<uint16_t> font_pixels;
    // A display of the test's own, apart from the global letter_display that zoomer_frame draws.
    std::unique_ptr<LetterDisplay> display;
};

TEST_F(LetterDrawing, GlyphIsKeyedOverABusyBackground) {
    LetterSlot& s = only_letter(*display, LetterState::rest, 0, 0);
    display->draw(back_surface);
    // Rows and columns run from 0 to 30: the glyph has 31 pixels each way, although the screen
    // rectangle is 32 wide and high.
    expect_one_glyph(s.glyph, 178, 50, 0, 30, 30);
    // Counts the glyph's visible pixels. If the M were all key colour or had none, the comparison
    // above would pass without showing that the key works.
    int opaque = 0;
    for (int gy = 0; gy < 31; ++gy)
        for (int gx = 0; gx < 31; ++gx) opaque += font_pixel(s.glyph, gx, gy) != key_colour;
    EXPECT_GT(opaque, 100) << "the font's M has a body";
    EXPECT_LT(opaque, 31 * 31) << "and transparent parts";
}

// A letter near an edge. The column is set apart from the state because only a column far to the
// right reaches the right edge.
struct ClipCase {
    LetterState state;
    int d;
    int column;
    int top, left;  // of the screen rectangle
};

// The glyph keeps the rows and columns that land on lines 0 to 468 and
// columns up to 638: the 32-pixel screen rectangle is clipped to 470 and 640,
// and the 31-pixel glyph loses just as much as the rectangle overshoots.
TEST_F(LetterDrawing, ClippedAtTopBottomAndRight) {
    using enum LetterState;
    // Three cases show nothing at all: at top -32 the first row would be 32, past the glyph's last
    // row 30, and at tops 469 and 476 the last row would be -1 and -8. Column 17 stands at 150 +
    // 17 * 28 = 626.
    const ClipCase cases[] = {
        {fall_in, 0, 1, -32, 178},    {fall_in, 125, 1, -11, 178},  {rest, 0, 1, 50, 178},
        {fall_out, 244, 1, 459, 178}, {fall_out, 246, 1, 466, 178}, {fall_out, 247, 1, 469, 178},
        {fall_out, 249, 1, 476, 178}, {rest, 0, 17, 50, 626},  // beyond the last column of a page, only to reach the
                                                               // right edge
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(static_cast<int>(c.state)) + " d " + std::to_string(c.d));
        // The previous case's glyph is still in the back buffer and would count as wrong pixels.
        fill_background();
        LetterSlot& s = only_letter(*display, c.state, 10, 10 + c.d);
        s.column = c.column;
        // screen_rect can change the state or free the slot, so the check of the position works on
        // a copy and draw gets the letter untouched.
        LetterSlot probe = s;
        RECT r;
        ASSERT_TRUE(probe.screen_rect(r));
        ASSERT_EQ(r.top, c.top);
        ASSERT_EQ(r.left, c.left);
        display->draw(back_surface);
        // At top -11 rows 11 to 30 remain, at top 459 rows 0 to 9, and at left 626 columns 0 to
        // 12.
        int first_row = std::max(0, -c.top), last_row = std::min(30, 468 - c.top);
        int last_column = std::min(30, 638 - c.left);
        expect_one_glyph(s.glyph, c.left, c.top, first_row, last_row, last_column);
    }
    // Even the letters wholly outside the picture must not bring up an error box.
    EXPECT_TRUE(test::boxes().empty());
}

TEST_F(LetterDrawing, HigherSlotsLieOverLowerOnes) {
    for (LetterSlot& s : display->slots) s.used = 0;
    // Two letters at rest on the same position, so that only the order of drawing decides which
    // one is seen.
    for (int i : {3, 4}) {
        LetterSlot& s = display->slots[i];
        s.used = 1;
        s.state = LetterState::rest;
        s.row = 0;
        s.column = 1;
        s.ch = i == 3 ? 'O' : 'I';
        set_glyph(s.glyph, s.ch);
    }
    display->draw(back_surface);
    auto shown = test::surface_pixels(back_surface, 640, 480);
    int covered = 0;
    for (int gy = 0; gy < 31; ++gy)
        for (int gx = 0; gx < 31; ++gx) {
            uint16_t over = font_pixel(display->slots[4].glyph, gx, gy);
            // Where the upper letter is transparent, either the lower letter or the background may
            // show, so the pixel says nothing about the order.
            if (over == key_colour) continue;
            EXPECT_EQ(shown[(50 + gy) * 640 + 178 + gx], over) << gx << "," << gy;
            uint16_t under = font_pixel(display->slots[3].glyph, gx, gy);
            // Counts the pixels where both letters are opaque and differ. Without any of these,
            // the other order of drawing would give the same picture and the test would prove
            // nothing.
            covered += under != key_colour && under != over;
        }
    EXPECT_GT(covered, 0) << "the I covers parts of the O that differ from it";
}

// The letters in a whole zoomer frame: they change only pixels inside their
// rectangles and only where the overlay frame is transparent.
TEST_F(LetterDrawing, LettersLieUnderTheOverlayFrame) {
    precalc_state = PrecalcState{precalc_rows, 0};  // the depth and angle tables; the ring image stays as it is
    // Runs the precalculation to its end, as the zoomer's frame needs the finished tables.
    while (!precalc_step(precalc_state)) {
    }
    auto overlay = test::surface_pixels(himem, 640, 480);
    // Set to the same value before each of the two frames, so that the palette adds no difference
    // between them and what differs can be put down to the letters.
    palette_index = 0;
    for (LetterSlot& s : letter_display.slots) s.used = 0;
    ASSERT_FALSE(zoomer_frame());
    auto without = virtual_time::screen();

    // Page 0 at rest, every letter where it belongs.
    letter_display.~LetterDisplay();
    // Builds the global display anew at the same address, which brings back the letters of page 0
    // that were switched off above for the first frame.
    new (&letter_display) LetterDisplay;
    std::vector<RECT> rects;
    for (LetterSlot& s : letter_display.slots)
        if (s.used) {
            // At rest the letters stand inside the picture at once, where falling in would first
            // keep them waiting above it.
            s.state = LetterState::rest;
            RECT r;
            LetterSlot probe = s;
            probe.screen_rect(r);
            rects.push_back(r);
        }
    palette_index = 0;
    ASSERT_FALSE(zoomer_frame());
    auto with = virtual_time::screen();

    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int i = y * 640 + x;
            // Looks at changed pixels only: a letter's transparent parts, or a letter hidden by
            // the frame, leave the pixel as it was, which is allowed.
            if (with[i] == without[i]) continue;
            ++changed;
            bool inside = false;
            // The rectangles are half open, as RECTs are: right and bottom lie just outside.
            for (const RECT& r : rects) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            EXPECT_TRUE(inside) << x << "," << y;
            EXPECT_EQ(overlay[i], key_colour) << "a letter shows through the opaque frame at " << x << "," << y;
        }
    // Keeps the test from passing when no letter was drawn and so no pixel was checked.
    EXPECT_GT(changed, 2000) << "the page's letters are on screen";
}

}  // namespace
