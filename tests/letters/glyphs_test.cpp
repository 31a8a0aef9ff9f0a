// Characters to font cells, and the text of the 16 pages.
#include <gtest/gtest.h>

#include <string>

#include "letters/glyphs.h"

namespace {

struct GlyphCase {
    unsigned ch;
    bool has_glyph;
    RECT rect;
};

TEST(Glyphs, CharactersSelectTheirCells) {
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

// First and last column that is not a space, for every row of every page.
// Page 4 row 1 credits the sound library this program uses, right-aligned
// like the rest of its row.
const int columns[page_count][page_rows][2] = {
    {{2, 13}, {1, 15}, {1, 14}, {5, 9}},  {{2, 14}, {5, 13}, {2, 14}, {3, 15}}, {{4, 13}, {0, 12}, {4, 13}, {0, 14}},
    {{0, 16}, {0, 16}, {0, 16}, {0, 16}}, {{0, 16}, {8, 16}, {0, 14}, {6, 12}}, {{5, 9}, {0, 16}, {1, 14}, {5, 9}},
    {{0, 16}, {0, 16}, {0, 16}, {0, 16}}, {{0, 16}, {2, 14}, {1, 15}, {3, 14}}, {{2, 14}, {1, 15}, {1, 15}, {4, 12}},
    {{0, 11}, {0, 11}, {0, 15}, {0, 11}}, {{0, 15}, {0, 15}, {0, 15}, {0, 15}}, {{1, 14}, {0, 15}, {0, 15}, {0, 14}},
    {{0, 15}, {0, 15}, {0, 15}, {0, 15}}, {{0, 15}, {2, 14}, {2, 14}, {0, 15}}, {{0, 7}, {0, 5}, {7, 10}, {12, 15}},
    {{2, 13}, {3, 12}, {0, 15}, {2, 13}},
};

TEST(TextPages, RowsKeepTheirWidthsColumnsAndCharacters) {
    for (int p = 0; p < page_count; ++p)
        for (int r = 0; r < page_rows; ++r) {
            SCOPED_TRACE("page " + std::to_string(p) + " row " + std::to_string(r));
            const char* row = text_pages[p][r];
            int width = p <= 8 ? 17 : 16;
            EXPECT_EQ(row[17], '\0') << "terminator";
            if (width == 16) {
                EXPECT_EQ(row[16], '\0') << "the short rows end in a NUL position";
            }
            int first = -1, last = -1;
            for (int k = 0; k < width; ++k) {
                unsigned char c = static_cast<unsigned char>(row[k]);
                ASSERT_NE(c, 0) << "column " << k;
                RECT glyph;
                if (c != ' ') {
                    EXPECT_TRUE(set_glyph(glyph, c)) << "column " << k << " '" << row[k] << "'";
                    EXPECT_NE(c, 'Q');
                    if (first < 0) first = k;
                    last = k;
                }
            }
            EXPECT_EQ(first, columns[p][r][0]);
            EXPECT_EQ(last, columns[p][r][1]);
        }
}

TEST(TextPages, TheMakerAndItsAddressAreTheSameEverywhere) {
    std::string maker = row_text(0, 0).substr(4, 8);
    EXPECT_EQ(row_text(0, 0), "  .." + maker + "..   ");
    EXPECT_EQ(maker.find_first_of(" .!?()/2"), std::string::npos) << "eight letters: " << maker;
    EXPECT_EQ(row_text(14, 0).substr(0, 8), maker);
    EXPECT_EQ(row_text(12, 3), ".ALL OF " + maker);
    EXPECT_EQ(row_text(15, 2), maker + " RELEASE");
    EXPECT_EQ(row_text(5, 1), "(WWW.EXAMPLE.ORG)");
    EXPECT_EQ(row_text(4, 1), "        BY LIBXMP");
    EXPECT_EQ(row_text(14, 3), "            2OOI");
}

TEST(TextPages, CreditsAndGreetingsHaveTheirShape) {
    const char* tasks[] = {"CODE.", "MUSIC.", "GFX."};
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(row_text(3, r).rfind(tasks[r - 1], 0), 0u) << row_text(3, r);
    for (int p : {10, 12}) {
        std::string row = row_text(p, 0);
        size_t greets = row.find(" GREETS");
        ASSERT_NE(greets, std::string::npos) << row;
        EXPECT_EQ(row.find_first_not_of('.', greets + 7), std::string::npos) << "dots up to column 15: " << row;
        // The greeting people are among those credited on the credits page.
        std::string credits = row_text(3, 1) + row_text(3, 2) + row_text(3, 3) + row_text(4, 3);
        EXPECT_NE(credits.find(row.substr(0, greets)), std::string::npos) << row;
    }
}

}  // namespace
