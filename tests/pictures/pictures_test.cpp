// The committed pictures and icon, read from resources/ exactly as the build
// embeds them: their Targa form, sizes, key colour, letter cells, counter
// digits, the lettering of the bars, and that the generator still makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The path hangs off the source directory the build passes in, so the tests find the files from
// whatever directory they are started.
const fs::path resources = fs::path(MORVANE_SOURCE_DIR) / "resources";
// In five bits per channel this is red 31, green 0, blue 31, with bit 15 clear. A pixel counts as
// transparent only on an exact match.
constexpr uint16_t key = 0x7C1F;
// The fixed parts around the pixels of a Targa file. Together they take 539 bytes, so the 88×8
// picture with 1408 bytes of pixels must be a file of 1947 bytes.
constexpr size_t header_size = 18, extension_size = 495, footer_size = 26;

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector instead of an error, so a size check belongs
// before indexing into the result. Binary mode keeps the bytes as they are on disk.
Bytes read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 1F 7C read as 0x7C1F. There is no range check, so the caller must know
// that at + 1 lies inside the buffer.
unsigned u16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) | uint32_t(u16(b, at + 2)) << 16; }

// id -> (type, file) from the resource script, in the form the build reads.
std::map<int, std::pair<std::string, std::string>> resource_script() {
    std::ifstream rc(resources / "morvane.rc");
    // Groups 1 to 3 are the id, the type and the quoted file name. The anchor at the start of the
    // line leaves out entries that are commented out with slashes.
    std::regex line(R"(^[ \t]*([0-9]+)[ \t]+(RCDATA|ICON)[ \t]+\"([^\"]+)\")");
    std::map<int, std::pair<std::string, std::string>> entries;
    std::string text;
    std::smatch m;
    while (std::getline(rc, text))
        if (std::regex_search(text, m, line)) entries[std::stoi(m[1])] = {m[2], m[3]};
    return entries;
}

// A picture as the program sees it: top row first.
struct Picture {
    int width = 0, height = 0;
    // Row by row without padding, so pixel (x, y) is at y * width + x. The accessor below does no
    // range check of its own.
    std::vector<uint16_t> pixels;
    uint16_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Trusts the header's width and height and does not look at the format; the PictureFormat tests
// check that separately. An id that is not in the script makes at() throw, which fails the calling
// test.
Picture load(int id) {
    auto entries = resource_script();
    Bytes b = read_file(resources / entries.at(id).second);
    // The casts are needed because braces refuse a narrowing conversion from unsigned to int.
    Picture p{int(u16(b, 12)), int(u16(b, 14)), {}};
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    // Turns the picture over while copying: in a picture 160 high, file row 0 lands in row 159 of
    // pixels.
    for (int row = 0; row < p.height; ++row)  // stored from the bottom row up
        for (int x = 0; x < p.width; ++x)
            p.pixels[size_t(p.height - 1 - row) * size_t(p.width) + size_t(x)] =
                uint16_t(u16(b, header_size + 2 * (size_t(row) * size_t(p.width) + size_t(x))));
    return p;
}

// The shift binds tighter than the mask, so each helper gives a channel from 0 to 31 and bit 15
// drops out. The key colour sums to 62 over the three channels, which is why brightness checks
// must sort it out first.
int red(uint16_t p) { return p >> 10 & 31; }
int green(uint16_t p) { return p >> 5 & 31; }
int blue(uint16_t p) { return p & 31; }

// What a picture is expected to be. keyed means that some of its pixels, but not all, carry the
// key colour.
struct PictureCase {
    int id;
    int width, height;
    bool keyed;
};

// The sizes are written out here instead of being taken from the files, so a picture regenerated
// at another size fails. A picture gets the format checks only if it has a row in this table.
const PictureCase picture_cases[] = {
    {131, 256, 160, true},  {133, 320, 240, false}, {134, 320, 240, false}, {135, 320, 240, false},
    {137, 640, 333, false}, {138, 184, 47, false},  {139, 640, 480, true},  {145, 88, 8, true},
    {147, 640, 480, false}, {148, 256, 80, true},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PictureCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << "picture " << c.id; }

class PictureFormat : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureFormat, IsListedOnceAsRcdataAndIsAnUncompressedBottomUpSixteenBitTarga) {
    const PictureCase& c = GetParam();
    auto entries = resource_script();
    // Must stop the test here: the lookups with [] below would quietly insert an empty entry for a
    // missing id.
    ASSERT_EQ(entries.count(c.id), 1u) << "resource " << c.id << " is missing from morvane.rc";
    EXPECT_EQ(entries[c.id].first, "RCDATA");
    Bytes b = read_file(resources / entries[c.id].second);
    size_t pixel_bytes = 2 * size_t(c.width) * size_t(c.height);
    // The later reads at fixed offsets rely on this exact size. For picture 131 it is 18 + 81920 +
    // 495 + 26 = 82459 bytes.
    ASSERT_EQ(b.size(), header_size + pixel_bytes + extension_size + footer_size);

    EXPECT_EQ(b[0], 0) << "image ID";
    EXPECT_EQ(b[1], 0) << "colour map";
    EXPECT_EQ(b[2], 2) << "uncompressed true colour";
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(u16(b, 12), unsigned(c.width));
    EXPECT_EQ(u16(b, 14), unsigned(c.height));
    EXPECT_EQ(b[16], 16) << "bits per pixel";
    EXPECT_EQ(b[17], 0) << "origin bottom left, no attribute bits";

    // The extension area follows the pixels directly and starts with its own length in two bytes.
    // For picture 131 it begins at 18 + 81920 = 81938.
    size_t extension = header_size + pixel_bytes;
    EXPECT_EQ(u16(b, extension), extension_size);
    size_t footer = extension + extension_size;
    EXPECT_EQ(u32(b, footer), extension) << "extension offset";
    EXPECT_EQ(u32(b, footer + 4), 0u) << "developer offset";
    // The signature is 17 characters and a zero byte. The explicit length 18 keeps that zero in
    // the comparison; built from the literal alone, the string would end before it.
    EXPECT_EQ(std::string(b.begin() + long(footer + 8), b.end()), std::string("TRUEVISION-XFILE.\0", 18));

    Picture p = load(c.id);
    // A key pixel with bit 15 set would no longer equal the key and would be drawn. ASSERT stops
    // at the first bad pixel, so a wrong picture does not print thousands of failures.
    for (uint16_t px : p.pixels) ASSERT_EQ(px & 0x8000, 0) << "bit 15 is set";
    size_t transparent = size_t(std::count(p.pixels.begin(), p.pixels.end(), key));
    // For pictures without a key nothing is asked about this colour.
    if (c.keyed) {
        EXPECT_GT(transparent, 0u);
        EXPECT_LT(transparent, p.pixels.size());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, PictureFormat, testing::ValuesIn(picture_cases),
                         [](const auto& info) { return "id" + std::to_string(info.param.id); });

// --- the letter font ---------------------------------------------------------

constexpr int cell = 32, shown = 31, font_columns = 8;

// Counts of pixels that are not the key colour: ink_shown inside the 31×31 square, ink_hidden in
// the last row and column of the 32×32 cell.
struct CellInk {
    int ink_shown = 0, ink_hidden = 0;
};

// Cells are numbered in reading order, eight to a row. Cell 26 is in column 2 of row 3, so its
// corner is at (64, 96).
CellInk cell_ink(const Picture& font, int index) {
    CellInk ink;
    int left = index % font_columns * cell, top = index / font_columns * cell;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (font.at(left + x, top + y) != key) (x < shown && y < shown ? ink.ink_shown : ink.ink_hidden)++;
    return ink;
}

TEST(LetterFont, EveryCellAPageSelectsHasInkInsideItsShownSquare) {
    // A-Z, ( / ) ? ! . and 2, as the text pages select them; 0 and 1 too.
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ(/)?!.012";
    Picture font = load(131);
    // The position in the string is the cell number, so the order of the characters is part of the
    // check: 'A' is cell 0, '(' is cell 26 and '2' is cell 34.
    for (int i = 0; i < int(characters.size()); ++i) {
        CellInk ink = cell_ink(font, i);
        // A full letter covers far more than a stray pixel; the dot is the smallest.
        EXPECT_GE(ink.ink_shown, characters[size_t(i)] == '.' ? 12 : 60)
            << "cell " << i << " '" << characters[size_t(i)] << "'";
        EXPECT_EQ(ink.ink_hidden, 0) << "cell " << i << " draws into its 32nd row or column";
    }
}

TEST(LetterFont, CellsAfterTheDigitsAreEmpty) {
    Picture font = load(131);
    // The 256×160 picture has 8 × 5 = 40 cells and the characters fill 0 to 34, which leaves these
    // five.
    for (int i = 35; i < 40; ++i) {
        CellInk ink = cell_ink(font, i);
        EXPECT_EQ(ink.ink_shown + ink.ink_hidden, 0) << "cell " << i;
    }
}

TEST(LetterFont, LettersHaveADarkRimAroundABrightFill) {
    // Readable over any colour of the fractal: both very bright and very dark
    // pixels in every letter.
    Picture font = load(131);
    for (int i = 0; i < 26; ++i) {
        int left = i % font_columns * cell, top = i / font_columns * cell, bright = 0, dark = 0;
        for (int y = 0; y < shown; ++y)
            for (int x = 0; x < shown; ++x) {
                uint16_t p = font.at(left + x, top + y);
                // The key's channels sum to 62, so without this line the transparent surroundings
                // would count as bright.
                if (p == key) continue;
                // Ranges from 0 to 93. Sums from 13 to 49 count as neither bright nor dark.
                int sum = red(p) + green(p) + blue(p);
                bright += sum >= 50;
                dark += sum <= 12;
            }
        EXPECT_GE(bright, 20) << char('A' + i);
        EXPECT_GE(dark, 20) << char('A' + i);
    }
}

// --- the counter's digits --------------------------------------------------

// Segment areas of a glyph: a (top), b, c (right), d (bottom), e, f (left),
// g (middle), as rectangles x, y, width, height inside the 8×8 glyph.
struct Area {
    int x, y, w, h;
};
// In the order a to g, matching the letters in lit_segments. The seven areas do not overlap and
// cover 20 of the glyph's 64 pixels.
constexpr Area segment_areas[7] = {{1, 0, 4, 1}, {5, 1, 1, 2}, {5, 4, 1, 2}, {1, 6, 4, 1},
                                   {0, 4, 1, 2}, {0, 1, 1, 2}, {1, 3, 4, 1}};
// Lit segments a..g of the digits 0..9.
const char* const lit_segments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                      "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

// The key must be excluded by name, since its sum of 62 would pass as lit. Sums from 25 to 39 are
// neither lit nor dim, so a half-bright segment fails whichever way it was meant.
bool is_lit(uint16_t p) { return p != key && red(p) + green(p) + blue(p) >= 40; }
bool is_dim(uint16_t p) { return p != key && red(p) + green(p) + blue(p) <= 24; }

TEST(CounterDigits, GlyphsOneToNineThenZeroLightTheirSegments) {
    Picture digits = load(145);
    for (int glyph = 0; glyph < 10; ++glyph) {
        // The strip runs 1 to 9 and then 0: glyph 0 shows 1, and glyph 9 gives (9 + 1) % 10 = 0.
        int digit = (glyph + 1) % 10;
        std::set<int> covered;
        for (int s = 0; s < 7; ++s) {
            // Segment s has the letter 'a' + s. For digit 1, "bc" lights s = 1 and 2; the other
            // five must still be drawn, but dim.
            bool lit = std::string(lit_segments[digit]).find(char('a' + s)) != std::string::npos;
            const Area& a = segment_areas[s];
            for (int y = a.y; y < a.y + a.h; ++y)
                for (int x = a.x; x < a.x + a.w; ++x) {
                    uint16_t p = digits.at(glyph * 8 + x, y);
                    EXPECT_TRUE(lit ? is_lit(p) : is_dim(p)) << "digit " << digit << " segment " << char('a' + s)
                                                             << (lit ? " should be lit" : " should be dim");
                    covered.insert(y * 8 + x);
                }
        }
        // Pixels outside the segments, among them columns 6 and 7 and row 7, must be transparent.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (!covered.count(y * 8 + x)) {
                    EXPECT_EQ(digits.at(glyph * 8 + x, y), key) << "digit " << digit << " at " << x << "," << y;
                }
    }
}

TEST(CounterDigits, LastGlyphIsASmallLitX) {
    Picture digits = load(145);
    int lit = 0, top_ink = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The strip is 88 pixels wide, eleven glyphs of 8, so the last one starts at x 80.
            uint16_t p = digits.at(80 + x, y);
            lit += is_lit(p);
            if (y < 3) top_ink += p != key;
        }
    EXPECT_GE(lit, 4);
    EXPECT_EQ(top_ink, 0) << "a small x sits low, like a lower-case letter";
}

// --- the overlay frame --------------------------------------------------------

TEST(OverlayFrame, LeavesTheLettersAndMostOfTheFractalVisible) {
    Picture frame = load(139);
    // Both ends are included, which makes a clear area of 496×143 pixels.
    for (int y = 43; y <= 185; ++y)
        for (int x = 143; x <= 638; ++x)
            ASSERT_EQ(frame.at(x, y), key) << "letters at rest are covered at " << x << "," << y;
    size_t transparent = size_t(std::count(frame.pixels.begin(), frame.pixels.end(), key));
    // At least 60 percent: more than 184320 of the 307200 pixels. Multiplying first matters,
    // because 6 / 10 alone is 0 in integers.
    EXPECT_GT(transparent, frame.pixels.size() * 6 / 10);
}

TEST(OverlayFrame, PlateBehindTheCounterIsOpaque) {
    // 19 glyphs from x 418 to 569 at rows 468..475, and room for one more on the left.
    Picture frame = load(139);
    // Twenty glyphs of 8 pixels, x 410 to 569: the 19 in use and the spare one.
    for (int y = 468; y < 476; ++y)
        for (int x = 410; x < 570; ++x) ASSERT_NE(frame.at(x, y), key) << x << "," << y;
}

// --- the lettering of the bars ----------------------------------------------

TEST(PresentsLettering, IsGreyStrokesOnBlackThatYieldParticlesOnlyOnTheStrokes) {
    Picture p = load(138);
    int particles = 0, full_white = 0, edge_levels = 0;
    // The bounding box starts inside out, so the first particle sets all four sides.
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint16_t v = p.at(x, y);
            ASSERT_TRUE(red(v) == blue(v) && green(v) == blue(v)) << "not a grey at " << x << "," << y;
            // After the grey check one channel stands for all three. Levels 0 to 2 count as black,
            // and each particle above them is either full white at 31 or an edge level from 3 to
            // 30.
            int level = blue(v);
            if (level <= 2) continue;
            ++particles;
            full_white += level == 31;
            edge_levels += level < 31;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // Lettering, not a filled block nor a few specks.
    EXPECT_GE(particles, 800);
    EXPECT_LE(particles, 4000);
    EXPECT_GE(full_white, particles / 4) << "the strokes are pure white";
    EXPECT_GT(edge_levels, 0) << "the edges are anti-aliased";
    // Centred, with black all around it.
    EXPECT_GT(x0, 0);
    EXPECT_LT(x1, p.width - 1);
    EXPECT_GT(y0, 0);
    EXPECT_LT(y1, p.height - 1);
    // Pixel positions run from 0 to width - 1, so the middle of the 184 columns is 91.5. The box
    // may sit up to 4 pixels off.
    EXPECT_NEAR((x0 + x1) / 2.0, (p.width - 1) / 2.0, 4.0);
    EXPECT_NEAR((y0 + y1) / 2.0, (p.height - 1) / 2.0, 4.0);
}

TEST(SunrisePicture, LowerEdgeMeetsTheBlackScreen) {
    Picture p = load(137);
    // load() puts the top row first, so this is the lowest row on screen. A value of 0 is black in
    // all three channels.
    for (int x = 0; x < p.width; ++x) ASSERT_EQ(p.at(x, p.height - 1), 0) << x;
}

// --- the icon ------------------------------------------------------------------

TEST(Icon, HoldsUncompressedThirtyTwoBitBitmapsOfEverySize) {
    auto entries = resource_script();
    ASSERT_EQ(entries.count(157), 1u);
    EXPECT_EQ(entries[157].first, "ICON");
    Bytes b = read_file(resources / entries[157].second);
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(u16(b, 0), 0u);
    EXPECT_EQ(u16(b, 2), 1u) << "an icon, not a cursor";
    ASSERT_EQ(u16(b, 4), 4u);
    const int sizes[4] = {16, 32, 48, 64};
    for (int i = 0; i < 4; ++i) {
        // The directory starts after a header of 6 bytes and has 16 bytes per image, so the
        // entries are at 6, 22, 38 and 54.
        size_t entry = 6 + 16 * size_t(i);
        int n = sizes[i];
        EXPECT_EQ(b[entry], n);
        EXPECT_EQ(b[entry + 1], n);
        EXPECT_EQ(u16(b, entry + 6), 32u);
        size_t length = u32(b, entry + 8), offset = u32(b, entry + 12);
        // The mask has one bit per pixel and pads each row to four bytes: 4 bytes for widths 16
        // and 32, 8 bytes for 48 and 64.
        size_t mask_row = size_t((n + 31) / 32 * 4);
        // Info header, colour pixels and mask. For n = 16 that is 40 + 1024 + 64 = 1128 bytes.
        ASSERT_EQ(length, 40 + size_t(n) * size_t(n) * 4 + mask_row * size_t(n));
        // Keeps the reads of this image below inside the file.
        ASSERT_LE(offset + length, b.size());
        EXPECT_EQ(u32(b, offset), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(u32(b, offset + 4), uint32_t(n));
        EXPECT_EQ(u32(b, offset + 8), uint32_t(2 * n)) << "height doubled for the mask";
        EXPECT_EQ(u16(b, offset + 12), 1u);
        EXPECT_EQ(u16(b, offset + 14), 32u);
        EXPECT_EQ(u32(b, offset + 16), 0u) << "BI_RGB";
        // A round emblem: the corner is transparent in colour and mask, the centre opaque.
        size_t pixels = offset + 40, mask = pixels + size_t(n) * size_t(n) * 4;
        EXPECT_EQ(b[pixels + 3], 0) << "corner alpha";
        EXPECT_TRUE(b[mask] & 0x80) << "corner mask bit";
        // Pixel (n / 2, n / 2); for n = 16 it lies (8 * 16 + 8) * 4 = 544 bytes into the pixels.
        size_t centre = pixels + (size_t(n / 2) * size_t(n) + size_t(n / 2)) * 4;
        EXPECT_EQ(b[centre + 3], 255) << "centre alpha";
    }
}

// --- regeneration ----------------------------------------------------------------

TEST(Generator, RegeneratesTheCommittedFilesByteForByte) {
    // The comparison is exact to the byte, so it needs the generator's own inputs. A machine
    // without them skips the test instead of failing it.
    const char* needed[] = {"/usr/include/freetype2/ft2build.h",
                            "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
                            "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf"};
    for (const char* path : needed)
        if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path work = fs::temp_directory_path() / ("morvane-pictures-" + std::to_string(::getpid()));
    fs::create_directories(work / "out");
    // The variable is set for this one command and sends the build into the work directory too.
    // The quotes keep a path with spaces in one piece.
    std::string command = "MORVANE_PICTURES_BUILD='" + (work / "build").string() + "' bash '" +
                          (fs::path(MORVANE_SOURCE_DIR) / "tools/pictures/regenerate.sh").string() + "' '" +
                          (work / "out").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Goes through the script, not picture_cases, so the icon is compared as well. Comparing
    // inside EXPECT_TRUE keeps whole files out of the failure message.
    for (const auto& [id, entry] : resource_script()) {
        if (id == 158) continue;  // the module is made by its own generator
        EXPECT_TRUE(read_file(work / "out" / entry.second) == read_file(resources / entry.second))
            << entry.second << " differs from a fresh run of the generator";
    }
    fs::remove_all(work);
}

}  // namespace
