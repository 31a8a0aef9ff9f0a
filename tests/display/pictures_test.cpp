// Targa pictures from resources, and the conversions between pixel formats.
#include <algorithm>

#include "display/pictures.h"
#include "support.h"

namespace {

using test::Box;
using test::boxes;
using test::Targa;

constexpr unsigned fixture_id = 4242;

class Pictures : public test::Fresh {};

// Up to 100 columns every pixel has a value of its own that tells its place: row 1, column 2 is
// 102.
uint16_t gradient(int x, int y) { return uint16_t(y * 100 + x); }

TEST_F(Pictures, RowsArriveTopFirst) {
    // The Targa file stores its bottom row first, so the loader has to turn the rows round for the
    // first pixel in memory to be the top left one.
    virtual_time::set_resource(fixture_id, Targa{3, 2, gradient}.bytes());
    uint16_t pixels[6] = {};
    ASSERT_FALSE(load_tga_resource(fixture_id, pixels, 3, 2));
    EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + 6), (std::vector<uint16_t>{0, 1, 2, 100, 101, 102}));
}

TEST_F(Pictures, SingleRowPicture) {
    // Nothing follows the pixels here, so the file ends with its last row, and the loader must
    // accept exactly that length.
    virtual_time::set_resource(fixture_id, Targa{4, 1, gradient, 0, 0, 2, 16, 0, 0}.bytes());
    uint16_t pixels[4] = {};
    ASSERT_FALSE(load_tga_resource(fixture_id, pixels, 4, 1));
    EXPECT_EQ(pixels[3], 3);
}

struct Mismatch;
void PrintTo(const Mismatch& m, std::ostream* out);

// A picture and the size the caller asks for. Each row differs from a loadable file in one
// respect.
struct Mismatch {
    const char* what;
    Targa picture;
    int expected_width;
    int expected_height;
    size_t cut = 0;  // bytes taken off the end
};

void PrintTo(const Mismatch& m, std::ostream* out) { *out << m.what; }

class PictureMismatch : public test::Fresh, public ::testing::WithParamInterface<Mismatch> {};

TEST_P(PictureMismatch, FailsSilentlyAndLeavesTheBufferAlone) {
    const Mismatch& m = GetParam();
    auto bytes = m.picture.bytes();
    bytes.resize(bytes.size() - m.cut);
    virtual_time::set_resource(fixture_id, bytes);
    // No picture in the table contains 0xBEEF, which is 48879: the largest value gradient gives is
    // 479 * 100 + 639 = 48539. A single pixel written before the refusal would therefore show.
    std::vector<uint16_t> pixels(size_t(m.expected_width) * m.expected_height, 0xBEEF);
    EXPECT_TRUE(load_tga_resource(fixture_id, pixels.data(), m.expected_width, m.expected_height));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint16_t p) { return p == 0xBEEF; }));
}

Targa plain(int w, int h) { return Targa{w, h, gradient}; }
// Works on a copy of the picture and takes a plain function pointer, so the lambdas passed to it
// cannot capture anything.
Targa with(Targa t, void (*change)(Targa&)) {
    change(t);
    return t;
}

// A size has to match exactly: 479 rows are refused although the file holds enough data for them.
// Where bytes are cut off, the trailer is left out first, so that the cut hits pixels: 18 bytes of
// header and 32 of pixels make 50, and one byte less is too short.
INSTANTIATE_TEST_SUITE_P(
    Headers, PictureMismatch,
    ::testing::Values(Mismatch{"one row fewer expected", plain(640, 480), 640, 479},
                      Mismatch{"other width", plain(8, 4), 9, 4},
                      Mismatch{"24 bits", with(plain(4, 4), [](Targa& t) { t.depth = 24; }), 4, 4},
                      Mismatch{"run length encoded", with(plain(4, 4), [](Targa& t) { t.image_type = 10; }), 4, 4},
                      Mismatch{"origin top left", with(plain(4, 4), [](Targa& t) { t.descriptor = 0x20; }), 4, 4},
                      Mismatch{"colour map", with(plain(4, 4), [](Targa& t) { t.colour_map_type = 1; }), 4, 4},
                      Mismatch{"image ID", with(plain(4, 4), [](Targa& t) { t.id_length = 3; }), 4, 4},
                      Mismatch{"shorter than its header says", with(plain(4, 4), [](Targa& t) { t.trailer = 0; }), 4, 4,
                               1},
                      Mismatch{"shorter than a header", with(plain(4, 4), [](Targa& t) { t.trailer = 0; }), 4, 4, 30}),
    [](const auto& info) {
        // Test names may not contain spaces, so the description gets underscores in their place.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(Pictures, MissingResourceShowsItsOwnBox) {
    virtual_time::remove_resource(fixture_id);
    uint16_t pixel;
    EXPECT_TRUE(load_tga_resource(fixture_id, &pixel, 1, 1));
    EXPECT_EQ(boxes(), (std::vector<Box>{{"error", "Bild 4242 im RESOURCE nicht gefunden! Error=1814"}}));
}

TEST_F(Pictures, FailedLookUpReportsTheSystemsCode) {
    virtual_time::set_resource(fixture_id, plain(1, 1).bytes());
    // The resource exists, but the look-up is made to fail with another code. The box must show
    // 1812, which proves that the number comes from the system and is not fixed in the text.
    virtual_time::fail_call(virtual_time::Call::FindResource, 1, 1812);
    uint16_t pixel;
    EXPECT_TRUE(load_tga_resource(fixture_id, &pixel, 1, 1));
    EXPECT_EQ(boxes(), (std::vector<Box>{{"error", "Bild 4242 im RESOURCE nicht gefunden! Error=1812"}}));
}

TEST_F(Pictures, WideningOnlyFor565) {
    uint16_t pixels[] = {0x03E0, 0x7FFF, 0x7C1F, 0x801F, 0x0001};
    // On a 555 display the pixels already have the right layout, so the call must leave them as
    // they are; the second call starts from the same values.
    pixel_565 = false;
    widen_555(pixels, 5);
    EXPECT_EQ(pixels[0], 0x03E0);
    pixel_565 = true;
    // Red and green move up one bit and the lowest green bit stays 0, so white 0x7FFF becomes
    // 0xFFDF and not 0xFFFF.
    widen_555(pixels, 4);
    EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + 5),
              (std::vector<uint16_t>{0x07C0, 0xFFDF, 0xF81F, 0x001F, 0x0001}))
        << "green and red move up, blue stays, bit 15 goes, the count is kept";
}

TEST_F(Pictures, PackRgbInBothLayouts) {
    struct Case {
        uint32_t r, g, b, in565, in555;
    };
    // Channels above 255 are clamped, so 300 gives full red. Lower bits are cut, not rounded:
    // green 4 is 4 >> 2 = 1 in the six bits of 565, but 4 >> 3 = 0 in the five bits of 555.
    const Case cases[] = {
        {255, 0, 255, 0xF81F, 0x7C1F}, {255, 255, 255, 0xFFFF, 0x7FFF}, {300, 0, 0, 0xF800, 0x7C00},
        {0, 0, 240, 0x001E, 0x001E},   {0, 4, 0, 0x0020, 0x0000},       {0, 0xFFFFFFFF, 0, 0x07E0, 0x03E0},
        {7, 7, 7, 0x0020, 0x0000},     {8, 8, 8, 0x0841, 0x0421},
    };
    for (const auto& c : cases) {
        pixel_565 = true;
        EXPECT_EQ(pack_rgb(c.r, c.g, c.b), c.in565) << c.r << "," << c.g << "," << c.b;
        pixel_565 = false;
        EXPECT_EQ(pack_rgb(c.r, c.g, c.b), c.in555) << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(Pictures, WidenedMagentaIsTheKeyColour) {
    for (bool is565 : {true, false}) {
        pixel_565 = is565;
        compute_key_colour();
        uint16_t magenta = 0x7C1F;
        widen_555(&magenta, 1);
        // The two come about separately, one by widening a pixel and one by computing the key. If
        // they differed, the background of every keyed picture would show as magenta.
        EXPECT_EQ(magenta, key_colour);
        EXPECT_EQ(key_colour, is565 ? 0xF81F : 0x7C1F);
    }
}

}  // namespace
