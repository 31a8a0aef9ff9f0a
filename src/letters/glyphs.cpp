/*
 * Holds the text of the pages and finds a character's picture in the font. set_glyph sends the
 * character through font_code, which folds it onto a run of codes starting at 'a'; the distance
 * from 'a' is the cell number, counted row by row. Spaces and the NULs in the page text simply
 * come back false.
 */
#include "letters/glyphs.h"

#include "letters/font.h"

namespace {

// The font's cells hold a to z, then ( / ) ? ! . and the digits 0, 1 and 2:
// the marks and "2" are moved onto the codes after "z", capitals onto the
// small letters. No code reaches the digits 0 and 1.
unsigned char font_code(unsigned char ch) {
    switch (ch) {
        case '(': return 'z' + 1;
        case '/': return 'z' + 2;
        case ')': return 'z' + 3;
        case '?': return 'z' + 4;
        case '!': return 'z' + 5;
        case '.': return 'z' + 6;
        // 'z' is cell 25, so this is cell 35. '0' and '1' end in the default branch and get no
        // glyph; the page text spells its year with the letters O and I.
        case '2': return 'z' + 9;
        default: return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
    }
}

}  // namespace

// clang-format off
const char text_pages[page_count][page_rows][row_bytes] = {
    {"  ..VELDRANE..   ", " DEMO COLLECTIVE ", " PRESENTS A NEW  ", "     INTRO       "},
    {"  LEAN BACK AND  ", "     ENJOY THE   ", "  TRIP INTO THE  ", "   FUNKY FRACTAL "},
    {"    USE CURSOR   ", "LEFT/RIGHT TO    ", "    ROTATE AND   ", "UP/DOWN TO ZOOM  "},
    {") INTRO CREDITS (", "CODE.......ZORVIK", "MUSIC....MELVANTH", "GFX.......PYRELLA"},
    {"MUSICSOUND SYSTEM", "        BY LIBXMP", "ADDITIONAL CODE  ", "      BY NIXU    "},
    {"     CHECK       ", "(WWW.EXAMPLE.ORG)", " FOR OUR LATEST  ", "     STUFF       "},
    {")GROUP GREETS TO(", "TRAXIUM...VOLKANE", "GLIMMERA..HEXAVIA", "ORBITANT.BRAZENIX"},
    {"AND ALL THE OTHER", "  ACTIVE GROUPS  ", " IN THE DEMO AND ", "   WAREZ SCENE.  "},
    {"  IF YOU NEED A  ", " GFX/MUSIC/INTRO ", " OR .NFO CONTACT ", "    OUR TEAM!    "},
    {"NO  HARDWARE    ", "ACCELERATION    ", "USED FOR ZOOMING", "AND ROTATING    "},
    {"ZORVIK GREETS...", "MIRELDA...KOBRAL", "TWEEZ.SPARKLEMAN", "JUNIPAX..DORMOUS"},
    {" XYLO..FERNWICK ", "BRAMBLEX..OPHIRA", "SNOWGLOBE.TARNIX", "KESTRAL.WYVERNA "},
    {"MELVANTH GREETS.", "PIXELGRUB..ARLOX", "CINDERVAL..MOTHA", ".ALL OF VELDRANE"},
    {"DO YOU FEEL IT??", "  THE SPIRIT OF ", "  GOOD OLD DAYS ", "IN THE DEMOSCENE"},
    {"VELDRANE        ", "IN THE          ", "       YEAR     ", "            2OOI"},
    {"  SEE YOU SOON  ", "   IN ANOTHER   ", "VELDRANE RELEASE", "  LOOK OUT....  "},
};
// clang-format on

bool set_glyph(RECT& glyph, unsigned char ch) {
    glyph = RECT{0, 0, font_cell_size - 1, font_cell_size - 1};
    if (ch == ' ') return false;
    // Codes below 'a' wrap round to large values in the unsigned char: NUL gives 159, so the one
    // test below catches them too.
    unsigned char cell = static_cast<unsigned char>(font_code(ch) - 'a');
    if (cell >= font_cells) return false;
    // 'K' is cell 10: column 2 and row 1, so left is 64 and top 32.
    glyph.left = cell % font_columns * font_cell_size;
    glyph.top = cell / font_columns * font_cell_size;
    glyph.right = glyph.left + font_cell_size - 1;
    glyph.bottom = glyph.top + font_cell_size - 1;
    return true;
}
