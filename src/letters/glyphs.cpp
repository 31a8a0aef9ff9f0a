#include "letters/glyphs.h"

namespace {

constexpr int cell_size = 32;
constexpr int font_columns = 8;
constexpr int font_cells = 40;

// The marks and "2" are moved onto the codes after "z", whose cells hold
// their glyphs; the font's digits 0 and 1 have cells but no code reaches them.
unsigned char font_code(unsigned char ch) {
    switch (ch) {
        case '!': return 0x7F;
        case '(': return 0x7B;
        case ')': return 0x7D;
        case '.': return 0x80;
        case '/': return 0x7C;
        case '2': return 0x83;
        case '?': return 0x7E;
        default: break;
    }
    if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 0x20);
    return ch;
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
    glyph = RECT{0, 0, cell_size - 1, cell_size - 1};
    if (ch == ' ') return false;
    unsigned char cell = static_cast<unsigned char>(font_code(ch) - 0x61);
    if (cell >= font_cells) return false;
    glyph.left = cell % font_columns * cell_size;
    glyph.top = cell / font_columns * cell_size;
    glyph.right = glyph.left + cell_size - 1;
    glyph.bottom = glyph.top + cell_size - 1;
    return true;
}
