// Characters to font cells, and the text of the 16 pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/pictures.h"
#include "letters/font.h"
#include "letters/glyphs.h"

namespace {

// The code is kept as an unsigned number, so that values from 0x80 up do not turn negative on the
// way to set_glyph.
struct GlyphCase {
    unsigned ch;
    bool has_glyph;
    RECT rect;
};

TEST(Glyphs, CharactersSelectTheirCells) {
    // Cells are 32 by 32 pixels, eight to a row, and right and bottom belong to the cell. 'P' is
    // letter 15, so it sits in column 7 of row 1, at 224, 32. Small letters share the cells of the
    // capitals. A character without a glyph gets the rectangle of 'A', so only the return value
    // tells the two apart.
    const GlyphCase cases[] = {
        {' ', false, {0, 0, 31, 31}},     {0, false, {0, 0, 31, 31}},         {'A', true, {0, 0, 31, 31}},
        {'a', true, {0, 0, 31, 31}},      {'Z', true, {32, 96, 63, 127}},     {'P', true, {224, 32, 255, 63}},
        {'(', true, {64, 96, 95, 127}},   {'{', true, {64, 96, 95, 127}},     {'/', true, {96, 96, 127, 127}},
        {')', true, {128, 96, 159, 127}}, {'?', true, {160, 96, 191, 127}},   {'!', true, {192, 96, 223, 127}},
        {'.', true, {224, 96, 255, 127}}, {'2', true, {64, 128, 95, 159}},    {'0', false, {0, 0, 31, 31}},
        {'1', false, {0, 0, 31, 31}},     {0x88, true, {224, 128, 255, 159}}, {0x89, false, {0, 0, 31, 31}},
        {0xFF, false, {0, 0, 31, 31}},    {'@', false, {0, 0, 31, 31}},       {'3', false, {0, 0, 31, 31}},
        {'#', false, {0, 0, 31, 31}},
    };
    for (const GlyphCase& c : cases) {
        RECT glyph{-1, -1, -1, -1};
        set_glyph(glyph, 'Z');  // a previous glyph must not linger
        EXPECT_EQ(set_glyph(glyph, static_cast<unsigned char>(c.ch)), c.has_glyph) << std::hex << c.ch;
        EXPECT_EQ(glyph.left, c.rect.left) << std::hex << c.ch;
        EXPECT_EQ(glyph.top, c.rect.top) << std::hex << c.ch;
        EXPECT_EQ(glyph.right, c.rect.right) << std::hex << c.ch;
        EXPECT_EQ(glyph.bottom, c.rect.bottom) << std::hex << c.ch;
    }
}

// A row's text without the NUL position that ends the short rows.
std::string row_text(int page, int row) { return std::string(text_pages[page][row], page <= 8 ? 17 : 16); }

// Every letter on every page shows: its character has a cell of its own in
// the font, and that cell of the font picture holds ink. Only the blanks, the
// spaces and the NUL that ends the short rows, have no glyph.
TEST(TextPages, EveryLetterShowsAGlyphOfItsOwn) {
    constexpr int font_picture = 131;
    constexpr uint16_t key = 0x7C1F;  // magenta, as the picture holds it
    std::vector<uint16_t> picture(font_width * font_height);
    // The picture is read as stored and not widened, which is why it is compared with the 555
    // magenta whatever the display uses.
    ASSERT_FALSE(load_tga_resource(font_picture, picture.data(), font_width, font_height));
    // Remembers for each cell, by its top left corner, the first character that used it.
    std::map<std::pair<LONG, LONG>, char> cell_of;
    for (int p = 0; p < page_count; ++p)
        for (int r = 0; r < page_rows; ++r)
            for (int k = 0; k < page_columns; ++k) {
                char c = text_pages[p][r][k];
                SCOPED_TRACE("page " + std::to_string(p) + " row " + std::to_string(r) + " column " +
                             std::to_string(k) + " '" + c + "'");
                RECT glyph;
                bool shown = set_glyph(glyph, static_cast<unsigned char>(c));
                if (c == ' ' || c == '\0') {
                    EXPECT_FALSE(shown);
                    continue;
                }
                ASSERT_TRUE(shown);
                // Has to stop the test when it fails, because the rectangle is used as an index
                // into the picture below.
                ASSERT_TRUE(glyph.left >= 0 && glyph.top >= 0 && glyph.right < font_width &&
                            glyph.bottom < font_height);
                // emplace leaves an existing entry alone, so the cell still names its first
                // character. An 'A' on one page and an 'a' on another would fail here, since both
                // select the same cell.
                auto [cell, added] = cell_of.emplace(std::pair{glyph.left, glyph.top}, c);
                EXPECT_EQ(cell->second, c) << "two characters share a cell";
                int ink = 0;
                // Both bounds are inclusive, so the loops cover all 1024 pixels of the cell.
                for (int y = glyph.top; y <= glyph.bottom; ++y)
                    for (int x = glyph.left; x <= glyph.right; ++x) ink += picture[y * font_width + x] != key;
                EXPECT_GT(ink, 0) << "an empty cell";
            }
}

TEST(TextPages, TheMakerAndItsAddressAreTheSameEverywhere) {
    // The name is taken from the first page and not written out, so the test checks that the pages
    // agree with each other. It fills columns 4 to 11.
    std::string maker = row_text(0, 0).substr(4, 8);
    EXPECT_EQ(row_text(0, 0), "  .." + maker + "..   ");
    EXPECT_EQ(maker.find_first_of(" .!?()/2"), std::string::npos) << "eight letters: " << maker;
    EXPECT_EQ(row_text(14, 0).substr(0, 8), maker);
    EXPECT_EQ(row_text(12, 3), ".ALL OF " + maker);
    EXPECT_EQ(row_text(15, 2), maker + " RELEASE");
    EXPECT_EQ(row_text(5, 1), "(WWW.EXAMPLE.ORG)");
    EXPECT_EQ(row_text(4, 1), "        BY LIBXMP");
    // The year is spelt with the letters O and I, because the font has a glyph for the digit 2 but
    // none for 0 and 1.
    EXPECT_EQ(row_text(14, 3), "            2OOI");
}

TEST(TextPages, CreditsAndGreetingsHaveTheirShape) {
    const char* tasks[] = {"CODE.", "MUSIC.", "GFX."};
    // rfind with position 0 looks at the start of the row only, so each task has to open its row.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(row_text(3, r).rfind(tasks[r - 1], 0), 0u) << row_text(3, r);
    for (int p : {10, 12}) {
        std::string row = row_text(p, 0);
        size_t greets = row.find(" GREETS");
        ASSERT_NE(greets, std::string::npos) << row;
        // The 7 is the length of " GREETS". Nothing but dots may follow; a row that ends right
        // there passes as well.
        EXPECT_EQ(row.find_first_not_of('.', greets + 7), std::string::npos) << "dots up to column 15: " << row;
        // The greeting people are among those credited on the credits page.
        std::string credits = row_text(3, 1) + row_text(3, 2) + row_text(3, 3) + row_text(4, 3);
        // Whatever stands before " GREETS" has to appear in the credits letter for letter, so a
        // name changed on one page must be changed on the other.
        EXPECT_NE(credits.find(row.substr(0, greets)), std::string::npos) << row;
    }
}

}  // namespace
