// The title scene: tunnel tables and palettes, the layers' simulation, the
// scene's timing and phases, its frame, every way its set-up and frame fail,
// and the ways it ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "display/pictures.h"
#include "music/music.h"
#include "music/xm_fixture.h"
#include "scenes/title.h"
#include "support.h"

namespace {

using test::boxes;
using test::dx_box;
using virtual_time::Call;

// The scene lives on the heap because its four layers of 128 by 128 bytes and its tables would
// weigh on the stack. Tests that compare two scenes rely on every new one starting alike.
std::unique_ptr<TitleScene> new_scene() { return std::make_unique<TitleScene>(); }

// Layer is an array type, so the references keep its full size and memcmp covers all the cells,
// not just a pointer's worth.
bool same(const Layer& a, const Layer& b) { return std::memcmp(a, b, sizeof(Layer)) == 0; }

// The pass as it reads: column by column, every cell in place.
void reference_spread(Layer& layer, int s, int k) {
    // Depth must be the outer loop and run upward. Columns 0 to 125 then read columns not yet
    // rewritten, while 126 and 127 wrap to columns 0 and 1, which already hold new values. No cell
    // reads its own column, so the order of the angles does not matter.
    for (int d = 0; d < 128; ++d)
        for (int a = 0; a < 128; ++a) {
            // The mask wraps negative indices too: row 0 with shift -1 starts at -2, which becomes
            // row 126. Four bytes sum to at most 1020, so the quarter still fits a byte.
            int sum = layer[(a + s - 1) & 127][(d + 2) & 127] + layer[(a + s) & 127][(d + 2) & 127] +
                      layer[(a + s + 1) & 127][(d + 2) & 127] + layer[a][(d + 1) & 127];
            // The clamp comes before the cast: a quarter of 3 less a decay of 5 must give 0, where
            // a plain cast would give 254.
            layer[a][d] = static_cast<uint8_t>(std::max(0, sum / 4 - k));
        }
}

// Only the low byte of each draw is kept. Callers seed the generator with fixed values, so a
// failing layer can be reproduced.
void fill_random(Layer& layer, std::mt19937& random) {
    for (auto& row : layer)
        for (auto& cell : row) cell = static_cast<uint8_t>(random());
}

// The song's bands are the program's globals; tests that step the colours
// put them back.
struct Bands {
    // The members copy the globals at construction, so a Bands object has to be made before the
    // first feed or step of a test.
    int32_t red = red_band, green = green_band, blue = blue_band;
    void restore() const { red_band = red, green_band = green, blue_band = blue; }
};

// A tunnel pixel's depth and angle, from the layer cell that the frames read.
int tunnel_depth(const TitleScene& scene, int x, int y) { return scene.tunnel_cell[y][x] % layer_size; }
// A cell number is angle times layer_size plus depth. The centre's cell is 32 * 128 + 125 = 4221,
// which splits back into angle 32 and depth 125.
int tunnel_angle(const TitleScene& scene, int x, int y) { return scene.tunnel_cell[y][x] / layer_size; }

// --- Tables and palettes ---------------------------------------------------

TEST(TunnelTables, TellingPixels) {
    struct Case {
        int x, y, depth, angle;
    };
    // Angles count 128 to the turn: 0 is right, 32 up, 64 left, 96 down. The depths fit 125 less
    // 1.25 times the distance from (80, 60), cut to a whole number: the corner (0, 0) is 100 away
    // and gets 0, while (81, 59) is about 1.41 away and gets 123.
    const Case cases[] = {
        {80, 60, 125, 32},  // the centre counts as straight up
        {80, 0, 50, 32},   {80, 119, 51, 96}, {159, 60, 26, 0},
        {0, 60, 25, 64},   {0, 0, 0, 50},     {81, 59, 123, 15},  // the diagonal falls just short of 16
    };
    auto scene = new_scene();
    for (const Case& c : cases) {
        EXPECT_EQ(tunnel_depth(*scene, c.x, c.y), c.depth) << c.x << "," << c.y;
        EXPECT_EQ(tunnel_angle(*scene, c.x, c.y), c.angle) << c.x << "," << c.y;
    }
    // Each comparison adds 0 or 1, so this counts pixels. A direct neighbour of the centre is one
    // pixel away and already falls to 123.
    int deepest = 0;
    for (int y = 0; y < dreh_height; ++y)
        for (int x = 0; x < dreh_width; ++x) deepest += tunnel_depth(*scene, x, y) == 125;
    EXPECT_EQ(deepest, 1) << "125 only at the centre";
}

class FirePalette : public test::Fresh {};

TEST_F(FirePalette, TellingEntriesInBothFormats) {
    struct Case {
        int entry;
        uint16_t in565, in555;
    };
    // Packing drops low bits. Red 8 leaves 1 in five bits, which is 0x0800 in 565 and 0x0400 in
    // 555. Green 8 leaves 2 in the six bits of 565 (0x0040) but 1 in the five of 555 (0x0020).
    const Case cases[] = {
        {0, 0x0800, 0x0400},   // (8, 0, 0), the darkest red there is
        {29, 0xF000, 0x7800},  // (240, 0, 0)
        {30, 0xF800, 0x7C00},  // 248 is full red already
        {31, 0xF800, 0x7C00},  // 256 is full red
        {32, 0xF840, 0x7C20},  // (255, 8, 0)
        {63, 0xFFE0, 0x7FE0},  // full yellow
        {65, 0xFFE1, 0x7FE1},  // (255, 255, 8)
        {127, 0xFFFF, 0x7FFF}, {128, 0xFFFF, 0x7FFF}, {255, 0xFFFF, 0x7FFF},
    };
    for (bool is565 : {true, false}) {
        // The palette is packed while the scene is built, so the format has to be set before
        // new_scene.
        pixel_565 = is565;
        auto scene = new_scene();
        for (const Case& c : cases)
            EXPECT_EQ(scene->fire_palette[c.entry], is565 ? c.in565 : c.in555) << c.entry << (is565 ? " 565" : " 555");
        // This ties the table to pack_rgb itself; the tests of the scene's end use the same call
        // to recognise a cold fire on the screen.
        EXPECT_EQ(scene->fire_palette[0], pack_rgb(8, 0, 0));
    }
}

// --- The layers -------------------------------------------------------------

// Every version this processor runs.
TEST(SpreadPass, MatchesTheInPlacePassForEveryShiftAndDecay) {
    std::mt19937 random(7);
    Layer layer, expected;
    for (const SpreadVersion& version : spread_versions())
        for (int shift : {-1, 0, 1})
            for (int decay : {0, 2, 5, 200}) {
                // Fresh noise goes in once per combination and the three passes build on each
                // other, so a small deviation in one pass also shows in the next. With decay 200 a
                // cell keeps at most 55 after the first pass and 0 after the second, which
                // exercises the clamp.
                fill_random(layer, random);
                std::memcpy(expected, layer, sizeof(Layer));
                for (int pass = 0; pass < 3; ++pass) {
                    version.run(layer, shift, decay);
                    reference_spread(expected, shift, decay);
                    ASSERT_TRUE(same(layer, expected))
                        << version.name << ", shift " << shift << " decay " << decay << " pass " << pass;
                }
            }
    // The list has to end with the plain version, whatever faster ones come before it on this
    // processor.
    EXPECT_STREQ(spread_versions().back().name, "plain");
}

TEST(SpreadPass, LastColumnsReadTheUpdatedFirstOnes) {
    Layer layer;
    std::memset(layer, 0, sizeof(Layer));
    // All rows are alike, so the angle neighbours are equal and only the column order decides the
    // result. Column 0 becomes 3 * 255 / 4 = 191 and column 1 becomes 255, before columns 126 and
    // 127 read them.
    for (auto& row : layer) row[2] = row[3] = 255;
    spread_pass(layer, 0, 0);
    // The first and last row read across the angle wrap; the middle one does not.
    for (int a : {0, 64, 127}) {
        const uint8_t* row = (layer)[a];
        EXPECT_EQ(row[0], 191) << "three of column 2 and one of column 1";
        EXPECT_EQ(row[1], 255);
        EXPECT_EQ(row[2], 63) << "one of the old column 3";
        // 3 * 191 / 4 gives 143. Had column 126 read the old column 0, it would be 0. Column 127
        // likewise gets (3 * 255 + 191) / 4 = 239.
        EXPECT_EQ(row[126], 143) << "three of the new column 0, the old column 127";
        EXPECT_EQ(row[127], 239) << "three of the new column 1, the new column 0";
    }
}

TEST(SpreadPass, ShiftsCarryTheContentAroundTheCentre) {
    // One hot cell deep in row 64: a pass spreads it over three rows one and
    // two depths further out, moved toward lower angles by +1, higher by -1.
    struct Case {
        int shift, first_row;
    };
    // Row a reads rows a + shift - 1 to a + shift + 1, so row 64 is seen by rows 63 - shift to 65
    // - shift. Shift 1 therefore lights 62 to 64, and shift -1 lights 64 to 66.
    for (Case c : {Case{0, 63}, Case{1, 62}, Case{-1, 64}}) {
        Layer layer;
        std::memset(layer, 0, sizeof(Layer));
        (layer)[64][40] = 200;
        spread_pass(layer, c.shift, 0);
        for (int a = 0; a < 128; ++a) {
            bool lit = a >= c.first_row && a < c.first_row + 3;
            // One of the four cells read is 200, hence 50. Column 38 is computed while column 39
            // is still empty; otherwise row 64 would get an extra share.
            EXPECT_EQ((layer)[a][38], lit ? 50 : 0) << "shift " << c.shift << " row " << a;
        }
        // The read one depth further in ignores the shift, so this cell is the same in all three
        // cases.
        EXPECT_EQ((layer)[64][39], 50) << "its own row, one depth out";
    }
}

TEST(FireFeed, HotSpotsDeepWarmSpotsMidwaySparksOnlyInThePhaseOfSparks) {
    for (TitlePhase phase : {fire_phase, spark_phase}) {
        Layer fire;
        std::memset(fire, 0, sizeof(Layer));
        // The feed draws from rand, so a fixed seed before each phase makes its spots repeatable.
        std::srand(11);
        feed_fire(fire, phase);
        int hot = 0, warmth = 0, elsewhere = 0;
        for (int a = 0; a < 128; ++a)
            for (int d = 0; d < 128; ++d) {
                int v = (fire)[a][d];
                if (d >= 126) {
                    // Sparks may also land on the two fed columns, so their exact values are
                    // checked only in the phase without sparks.
                    if (phase == fire_phase) {
                        EXPECT_TRUE(v == 140 || v == 255) << a << "," << d;
                    }
                } else if (d >= 96)
                    hot += v == 255;
                else if (d >= 32 && d < 64)
                    warmth += v;
                else
                    elsewhere += v;
            }
        EXPECT_GT(hot, 150) << "of 256 hot spots, some on the fed columns or on each other";
        EXPECT_LE(hot, 256);
        if (phase == fire_phase) {
            // The warm spots are summed, not counted: spots that share a cell add up, so the total
            // stays 320 wherever they fall.
            EXPECT_EQ(warmth, 16 * 20);
            EXPECT_EQ(elsewhere, 0);
        } else {
            // Columns 0 to 31 and 64 to 95 are half the layer, so about 1638 sparks of 10 are
            // expected there; the bound of 1000 leaves room for chance.
            EXPECT_GT(elsewhere, 1000 * 10) << "about half of the 3276 sparks land outside the fed columns";
        }
    }
}

TEST(FireFeed, SparkOnABrightCellWrapsToADarkOne) {
    Layer fire;
    std::memset(fire, 250, sizeof(Layer));
    std::srand(3);
    feed_fire(fire, spark_phase);
    // Columns 0..31 and 64..95 see only sparks: each leaves 250 + 10n mod 256.
    int wrapped = 0;
    for (auto& row : fire)
        for (int d = 0; d < 96; ++d) {
            if (d >= 32 && d < 64) continue;
            int v = row[d];
            // One spark turns 250 into 260 - 256 = 4, and further ones give 14, 24 and so on up to
            // 254. The last digit therefore stays 4 for up to 26 sparks on one cell.
            EXPECT_TRUE(v == 250 || v % 10 == 4) << v;
            wrapped += v == 4;
        }
    // About 1638 sparks fall on these 8192 cells. Cells hit more than once read 14 or higher and
    // are not counted, so the bound lies well below that number.
    EXPECT_GT(wrapped, 1000);
}

TEST(ColourFeed, BandsTurnSparksWrapBandsSaturate) {
    Bands before;
    auto scene = new_scene();  // colour layers white
    std::srand(5);
    feed_colours(*scene);
    EXPECT_EQ(red_band, before.red + 1);
    EXPECT_EQ(green_band, before.green - 1);
    EXPECT_EQ(blue_band, before.blue + 2);
    for (const Layer* layer : {&scene->red_layer, &scene->green_layer, &scene->blue_layer}) {
        int wrapped = 0, zero = 0;
        // 255 + 10 wraps to 9, whereas a band that added 1 to 255 without saturating would leave
        // 0. The two counts thus tell the two kinds of addition apart.
        for (auto& row : *layer)
            for (uint8_t v : row) wrapped += v == 9, zero += v == 0;
        EXPECT_GT(wrapped, 2000) << "a spark on white wraps to 9";
        EXPECT_EQ(zero, 0) << "a band on white stays white";
    }
    before.restore();
}

TEST(ColourFeed, BandsCoverTheirSixtyFourRowsAlsoBelowZero) {
    Bands before;
    auto scene = new_scene();
    for (Layer* layer : {&scene->red_layer, &scene->green_layer, &scene->blue_layer})
        std::memset(layer, 0, sizeof(Layer));
    // The feed turns each band before it paints, by +1, -1 and +2, so the start values lie one
    // turn before the rows meant to be lit.
    red_band = 99;       // 100 after the turn: rows 100..127 and 0..35
    green_band = -1001;  // -1002: rows 22..85
    blue_band = -130;    // -128: rows 0..63
    std::srand(9);
    feed_colours(*scene);
    struct Case {
        const Layer* layer;
        int32_t band;
    };
    // The bands are read back from the globals after the feed, so each case holds the turned value
    // that was painted.
    for (Case c : {Case{&scene->red_layer, red_band}, Case{&scene->green_layer, green_band},
                   Case{&scene->blue_layer, blue_band}}) {
        // The remainder of a negative number is negative or zero in C++, so 128 is added and the
        // remainder taken again: -1002 leaves -106, which becomes row 22.
        int first = ((c.band % 128) + 128) % 128;
        for (int a = 0; a < 128; ++a) {
            // This is the distance from the band's first row, going round the wrap. For a band
            // starting at 100, row 5 is 33 rows on and inside, row 40 is 68 rows on and outside.
            bool in_band = (a - first + 128) % 128 < 64;
            int band_hits = 0;
            // On a layer that began at 0, the last digit shows only the band's share as long as
            // sparks do not wrap the cell. Summing a whole row keeps one cell without a hit from
            // failing the test.
            for (uint8_t v : (*c.layer)[a]) band_hits += v % 10;  // sparks add tens, bands ones
            if (in_band)
                EXPECT_GT(band_hits, 0) << "band " << c.band << " row " << a;
            else
                EXPECT_EQ(band_hits, 0) << "band " << c.band << " row " << a;
        }
    }
    before.restore();
}

TEST(Steps, AreTheFeedThenTheSpread) {
    Bands before;
    auto stepped = new_scene(), expected = new_scene();
    std::mt19937 random(1);
    fill_random(stepped->fire_layer, random);
    std::memcpy(expected->fire_layer, stepped->fire_layer, sizeof(Layer));
    // The layers are not reset between the phases, so the second round also starts from equal,
    // already burning fires.
    for (TitlePhase phase : {fire_phase, spark_phase}) {
        std::srand(21);
        fire_step(*stepped, phase);
        // The same seed again makes the separate feed draw the same spots as the one inside
        // fire_step.
        std::srand(21);
        feed_fire(expected->fire_layer, phase);
        reference_spread(expected->fire_layer, 0, 5);
        EXPECT_TRUE(same(stepped->fire_layer, expected->fire_layer)) << "phase " << phase;
    }
    std::srand(22);
    colour_step(*stepped);
    // colour_step has turned the global bands. Without putting them back, the expected feed would
    // paint them one turn further on.
    before.restore();
    std::srand(22);
    feed_colours(*expected);
    // Fire decays by 5 a pass, the colours by 2. Red stays in place, green drifts to lower angles
    // and blue to higher ones, so the three drift apart.
    reference_spread(expected->red_layer, 0, 2);
    reference_spread(expected->green_layer, 1, 2);
    reference_spread(expected->blue_layer, -1, 2);
    EXPECT_TRUE(same(stepped->red_layer, expected->red_layer));
    EXPECT_TRUE(same(stepped->green_layer, expected->green_layer));
    EXPECT_TRUE(same(stepped->blue_layer, expected->blue_layer));
    before.restore();
}

// --- Timing and phases --------------------------------------------------------

TEST(TitleTiming, BacklogTurnsIntoFireStepsAndKeepsTheRest) {
    struct Case {
        int32_t backlog;
        TitlePhase phase;
        int steps;
        int32_t kept;
    };
    // A fire step costs 50 ms and is taken only while more than 50 remain. From 101, two steps
    // leave 51 and then 1; 1000 allows 19 steps and keeps 50, where a test for 50 or more would
    // take 20.
    const Case cases[] = {
        {50, fire_phase, 0, 50}, {51, fire_phase, 1, 1},      {100, fire_phase, 1, 50},  {101, fire_phase, 2, 1},
        {51, spark_phase, 1, 1}, {1000, spark_phase, 19, 50}, {101, colour_phase, 0, 1},  // the colour phase lets the
                                                                                          // fire's time go by
    };
    Bands before;
    for (const Case& c : cases) {
        auto scene = new_scene(), expected = new_scene();
        std::mt19937 random(c.backlog);
        fill_random(scene->fire_layer, random);
        std::memcpy(expected->fire_layer, scene->fire_layer, sizeof(Layer));
        scene->step_backlog = c.backlog;
        scene->title_phase = c.phase;
        std::srand(31);
        step_title_layers(*scene);
        before.restore();
        std::srand(31);
        for (int i = 0; i < c.steps; ++i) fire_step(*expected, c.phase);
        // The colour phase makes exactly one colour step per call, however large the backlog is.
        if (c.phase == colour_phase) colour_step(*expected);
        EXPECT_EQ(scene->step_backlog, c.kept) << c.backlog;
        EXPECT_TRUE(same(scene->fire_layer, expected->fire_layer)) << c.backlog << " phase " << c.phase;
        // In the fire phases the colour layers must come through untouched, still as new_scene
        // left them.
        EXPECT_TRUE(same(scene->red_layer, expected->red_layer)) << c.backlog << " phase " << c.phase;
        EXPECT_TRUE(same(scene->blue_layer, expected->blue_layer)) << c.backlog << " phase " << c.phase;
        before.restore();
    }
}

// From here on the name TitlePhase means this fixture within the namespace and hides the type of
// the phases used above; the enumerators stay usable.
class TitlePhase : public test::Fresh {
protected:
    // A failed assertion can leave the test with the song still playing, so the music is stopped
    // here, before the base fixture tears down its part.
    void TearDown() override {
        music_stop();
        test::Fresh::TearDown();
    }
};

void start_short_song() {
    // With this song an order lasts about 100 ms: 550 ms after the start it is in order 5, at 650
    // ms in order 6.
    virtual_time::set_resource(158, fixture::short_song(100));
    // music_start returns true on failure. The assertion leaves only this helper, so callers check
    // the order they need themselves.
    ASSERT_FALSE(music_start());
}

TEST_F(TitlePhase, SparksAfterTwelveSecondsColoursOncePastOrderFive) {
    auto scene = new_scene();
    // The limit is exclusive: at exactly 12000 ms the fire phase still holds, and one more
    // millisecond brings the sparks.
    time_title_frame(*scene, 12000);
    EXPECT_EQ(scene->title_phase, fire_phase);
    EXPECT_EQ(scene->title_elapsed, 12000);
    time_title_frame(*scene, 1);
    EXPECT_EQ(scene->title_phase, spark_phase);
    // Timing only adds to the backlog; the steps that use it up are taken by step_title_layers,
    // which is not called here.
    EXPECT_EQ(scene->step_backlog, 12001);

    start_short_song();
    virtual_time::advance_ms(550);
    ASSERT_EQ(music_order(), 5);
    // A frame of 0 ms leaves the elapsed time alone, so a change of phase can come only from the
    // song's order.
    time_title_frame(*scene, 0);
    EXPECT_EQ(scene->title_phase, spark_phase);
    virtual_time::advance_ms(100);
    ASSERT_EQ(music_order(), 6);
    time_title_frame(*scene, 0);
    EXPECT_EQ(scene->title_phase, colour_phase);
    auto fresh = new_scene();
    time_title_frame(*fresh, 0);
    EXPECT_EQ(fresh->title_phase, colour_phase) << "whatever the time";
    music_stop();
    ASSERT_EQ(music_order(), 0) << "as after the song's wrap to order 0";
    // With the order back at 0, the 12001 ms already elapsed decide again, so the phase falls back
    // to sparks and not to fire.
    time_title_frame(*scene, 0);
    EXPECT_EQ(scene->title_phase, spark_phase) << "chosen afresh every frame";
}

// --- The frame ------------------------------------------------------------------

// A window of the program's procedure that also knows two test keys: P, the
// precomputation is done; R, something released the display.
LRESULT CALLBACK test_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The keys let a test trigger these events at a scripted time while do_title is running. The
    // message still goes on to the program's own procedure.
    if (message == WM_KEYDOWN && wparam == 'P') precalc_done.store(true, std::memory_order_release);
    if (message == WM_KEYDOWN && wparam == 'R') ReleaseDirectDraw();
    return window_procedure(window, message, wparam, lparam);
}

class Title : public test::Fresh {
protected:
    void open_display() { ASSERT_EQ(InitDirectDraw(test::open_window(test_window_procedure)), 0); }
    void TearDown() override {
        music_stop();
        test::Fresh::TearDown();
    }
};

// The fixture logo: transparent left half, and a diagonal pattern of opaque
// pixels that tell their column, in the right half.
bool logo_opaque(int x, int y) { return x >= 128 && (x + y) % 3 == 0; }
// Opaque columns run from 128 to 255, giving 0x0180 to 0x01FF, so a logo pixel drawn in the wrong
// column shows a wrong colour.
uint16_t logo_colour(int x) { return static_cast<uint16_t>(0x0100 + x); }

void use_fixture_logo() {
    virtual_time::set_resource(
        148, test::Targa{256, 80, [](int x, int y) { return logo_opaque(x, y) ? logo_colour(x) : uint16_t{0x7C1F}; }}
                 .bytes());
}

TEST_F(Title, FrameIsTheTunnelFourTimesUnderTheKeyedLogo) {
    // The format is chosen before the display opens and the logo loads; converting the picture to
    // 565 would change the colours compared below.
    virtual_time::set_pixel_format_565(false);  // the fixture logo's colours stay as they are
    use_fixture_logo();
    open_display();
    ASSERT_FALSE(set_up_title());
    auto scene = new_scene();
    // The 256 entries all differ and start at 0x4000, far above the logo's colours, so tunnel and
    // logo pixels cannot be mistaken for each other.
    for (int i = 0; i < 256; ++i) scene->fire_palette[i] = static_cast<uint16_t>(0x4000 + i * 37);
    for (int a = 0; a < 128; ++a)
        for (int d = 0; d < 128; ++d) scene->fire_layer[a][d] = static_cast<uint8_t>(a * 3 + d * 5);
    ASSERT_FALSE(draw_title_frame(*scene));
    EXPECT_EQ(virtual_time::flip_count(), 1);
    auto screen = virtual_time::screen();
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int tx = x / 4, ty = y / 4;
            uint16_t expected =
                scene->fire_palette[scene->fire_layer[tunnel_angle(*scene, tx, ty)][tunnel_depth(*scene, tx, ty)]];
            // The logo of 256 by 80 sits in the lower right corner: 640 - 256 = 384 and 480 - 80 =
            // 400.
            int lx = x - 384, ly = y - 400;
            if (lx >= 0 && ly >= 0 && logo_opaque(lx, ly)) expected = logo_colour(lx);
            // The counter goes up only on a mismatch. Every wrong pixel counts, but only the first
            // four are reported one by one.
            if (screen[y * 640 + x] != expected && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Title, ColoursArePackedFromTheThreeLayersInBothFormats) {
    for (bool is565 : {true, false}) {
        // The format belongs to the opened display, so each round begins with a reset program and
        // opens a new one.
        test::reset_program();
        virtual_time::set_pixel_format_565(is565);
        open_display();
        ASSERT_FALSE(set_up_title());
        auto scene = new_scene();
        scene->title_phase = colour_phase;
        for (int a = 0; a < 128; ++a)
            for (int d = 0; d < 128; ++d) {
                // The three formulas stay within a byte over the whole layer: red reaches 254,
                // green 255, and blue ends at 1. No value wraps, so the same sums can go straight
                // into pack_rgb below.
                scene->red_layer[a][d] = static_cast<uint8_t>(a * 2);
                scene->green_layer[a][d] = static_cast<uint8_t>(d * 2 + 1);
                scene->blue_layer[a][d] = static_cast<uint8_t>(255 - a - d);
            }
        ASSERT_FALSE(draw_title_frame(*scene));
        auto screen = virtual_time::screen();
        int wrong = 0;
        for (int ty = 0; ty < 120; ++ty)
            for (int tx = 0; tx < 160; ++tx) {
                int a = tunnel_angle(*scene, tx, ty), d = tunnel_depth(*scene, tx, ty);
                uint32_t expected = pack_rgb(a * 2, d * 2 + 1, 255 - a - d);
                // One pixel stands for each block of four by four, taken from its bottom line to
                // show that the stretch fills the block. Blocks from column 96 and row 100 on lie
                // under the logo and are left out.
                if (screen[(ty * 4 + 3) * 640 + tx * 4] != expected && (tx < 96 || ty < 100) && ++wrong < 5)
                    ADD_FAILURE() << tx << "," << ty << (is565 ? " 565" : " 555");
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Title, LostBuffersAreRestoredBeforeDrawing) {
    open_display();
    ASSERT_FALSE(set_up_title());
    auto scene = new_scene();
    virtual_time::lose_surfaces();
    // With these two restored by hand, the screen's own buffers are what draw_title_frame still
    // has to bring back.
    dreh->Restore();
    logo->Restore();
    EXPECT_FALSE(draw_title_frame(*scene));
    EXPECT_EQ(virtual_time::flip_count(), 1);
    EXPECT_TRUE(boxes().empty());
}

// --- Set-up and frame failures ---------------------------------------------------

// After the failure: the display is still open; the show is stopped.
struct TitleAfter {
    // A row that gives no such values expects both to be false: the display is released, but
    // abort_flag is not set.
    bool display_stays = false;
    bool aborts = false;
};
using Failure = test::Failure<TitleAfter>;

class TitleFailure : public Title, public ::testing::WithParamInterface<Failure> {};

TEST_P(TitleFailure, EndsTheTitleWithItsReport) {
    open_display();
    // The failures are arranged after the display is open, so its own surfaces do not shift the
    // call numbers. Where a row gives a fourth argument of 2, both attempts at a surface fail:
    // calls 1 and 2 for dreh, or 2 and 3 for the logo once dreh has succeeded.
    GetParam().arrange();
    EXPECT_TRUE(do_title());
    EXPECT_EQ(boxes(), GetParam().boxes);
    EXPECT_EQ(bool(front_surface), GetParam().then.display_stays);
    EXPECT_EQ(bool(abort_flag), GetParam().then.aborts);
    // Even the failures inside the first frame come before its flip, so nothing of the title has
    // been shown.
    EXPECT_EQ(virtual_time::flip_count(), 0);
}

// Counted from after the display was opened. CreateSurface: dreh 1 (its
// second attempt 2), then logo. Locks: logo 1, dreh 2, at the first frame.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, TitleFailure,
    ::testing::Values(Failure{"dreh",
                              [] { virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFMEMORY, 2); },
                              {{"DX-Error", dx_box("CreateSurface for frakscr on systemmemory", DDERR_OUTOFMEMORY)},
                               {"Fehler", "no RAM for dreh\n-> in Funktion do_title()"}}},
                      Failure{"logo_missing",
                              [] { virtual_time::remove_resource(148); },
                              {{"error", "Bild 148 im RESOURCE nicht gefunden! Error=1814"},
                               {"DX-Error", dx_box("initgfx", picture_not_found)}}},
                      Failure{"logo_of_wrong_size",
                              [] { virtual_time::set_resource(148, test::small_picture()); },
                              {{"DX-Error", dx_box("initgfx", picture_not_found)}}},
                      Failure{"logo",
                              [] { virtual_time::fail_call(Call::CreateSurface, 2, DDERR_OUTOFMEMORY, 2); },
                              {{"DX-Error", dx_box("CreateSurface for bigmap on systemmemory", DDERR_OUTOFMEMORY)},
                               {"Fehler", "no RAM for himem\n-> in Funktion dotitle()"}}},
                      Failure{"logo_lock",
                              [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                              {{"DX-Error", dx_box("logo-lock for writeing", DDERR_SURFACEBUSY)}}},
                      Failure{"logo_lock_without_address",
                              [] { virtual_time::lock_without_pointer(1); },
                              {{"Fehler", "surfacep ist NULL\n-> in Funktion makemap()"}}},
                      Failure{"dreh_lock",
                              [] { virtual_time::fail_call(Call::Lock, 2, DDERR_SURFACEBUSY); },
                              {{"DX-Error", dx_box("dreh lock", DDERR_SURFACEBUSY)}}},
                      Failure{"dreh_lock_without_address", [] { virtual_time::lock_without_pointer(2); }, {}, {true}},
                      Failure{"stretch",
                              [] { virtual_time::fail_call(Call::Blt, 1, DDERR_GENERIC); },
                              {{"DX-Error", dx_box("BLIT dreh", DDERR_GENERIC)}},
                              {false, true}},
                      Failure{"logo_blit",
                              [] { virtual_time::fail_call(Call::BltFast, 1, DDERR_GENERIC); },
                              {{"DX-Error", dx_box("BLIT logo", DDERR_GENERIC)}},
                              {false, true}}),
    test::row_name);

TEST_F(Title, FirstAttemptsMayFailSilently) {
    open_display();
    virtual_time::fail_call(Call::CreateSurface, 1, DDERR_OUTOFVIDEOMEMORY);  // dreh
    // Call 2 is dreh's successful second attempt, which makes the logo's first attempt call 3.
    virtual_time::fail_call(Call::CreateSurface, 3, DDERR_OUTOFVIDEOMEMORY);  // logo
    ASSERT_FALSE(set_up_title());
    EXPECT_TRUE(boxes().empty());
    DDSURFACEDESC desc{};
    // GetSurfaceDesc requires the size of the structure to be filled in by the caller.
    desc.dwSize = sizeof desc;
    dreh->GetSurfaceDesc(&desc);
    // Width and height are joined into one number, 160120, so a single check reports both.
    EXPECT_EQ(desc.dwWidth * 1000 + desc.dwHeight, 160u * 1000 + 120);
    // The second attempt places the surface in system memory; this shows that the fallback was
    // used.
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    logo->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth * 1000 + desc.dwHeight, 256u * 1000 + 80);
}

// --- How it ends ------------------------------------------------------------------

bool only_colour_outside_the_logo(uint16_t colour) {
    auto screen = virtual_time::screen();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((x < 384 || y < 400) && screen[y * 640 + x] != colour) return false;
    return true;
}

TEST_F(Title, EscapeStillShowsTheFrameThenEndsTheShow) {
    open_display();
    // The key is due at time 0, so the first pass already sees it and still has to draw its frame.
    virtual_time::script_key(0, VK_ESCAPE);
    EXPECT_TRUE(do_title());
    EXPECT_TRUE(abort_flag);
    EXPECT_EQ(virtual_time::flip_count(), 1);
    // No time has passed, so the backlog allows no fire step: the layer is all 0 and every tunnel
    // pixel takes palette entry 0.
    EXPECT_TRUE(only_colour_outside_the_logo(pack_rgb(8, 0, 0))) << "cold fire before its first step";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Title, ClosedWindowStillShowsTheFrameThenEndsTheShow) {
    open_display();
    virtual_time::script_close(500);
    EXPECT_TRUE(do_title());
    EXPECT_TRUE(abort_flag);
    // Passes start every sixtieth of a second from 0 on, so the one at 500 ms is number 30, and 0
    // to 30 make 31 flips.
    EXPECT_EQ(virtual_time::flip_count(), 31) << "frames up to the one of 500 ms";
    EXPECT_FALSE(only_colour_outside_the_logo(pack_rgb(8, 0, 0))) << "the fire burns by then";
}

TEST_F(Title, DisplayReleasedMeanwhileEndsTheShow) {
    open_display();
    // The window procedure releases the display in the middle of the run. The title has to notice
    // and stop without showing a message box.
    virtual_time::script_key(200, 'R');
    EXPECT_TRUE(do_title());
    EXPECT_TRUE(abort_flag);
    EXPECT_TRUE(boxes().empty());
}

// A pass checks the end, then flips once and waits for the next refresh of
// 60 Hz; the first check comes at once.
int64_t check_of_pass(int pass) { return (int64_t{pass} * virtual_time::counts_per_second + 59) / 60; }

// The order heard `counts` after the song began, asked of a fresh start.
int order_at(int64_t counts) {
    music_stop();
    // Rewinding the clock before the start makes `counts` the song's own time. It also discards
    // the clock and song of the calling test, so readings of those have to be taken first.
    virtual_time::set_time_ms(0);
    start_short_song();
    virtual_time::advance_counts(counts);
    return music_order();
}

TEST_F(Title, EndsAtTheFirstCheckPastOrderNineOncePrecomputed) {
    open_display();
    precalc_done = true;
    start_short_song();
    // False is the regular end, after which the show goes on; the failures and aborts above return
    // true.
    EXPECT_FALSE(do_title());
    EXPECT_FALSE(abort_flag);
    int frames = virtual_time::flip_count();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Passes 0 to frames - 1 have each flipped once, and the check of pass number `frames` ended
    // the title without drawing. Check times are rounded up to whole counts: at 1000 counts per
    // second, pass 1 would check at (1000 + 59) / 60 = 17.
    ASSERT_EQ(now.QuadPart, check_of_pass(frames));
    EXPECT_GT(order_at(check_of_pass(frames)), 9);
    // Together with the line before, this pins the end to one check: the song was past order 9
    // there, and not yet at the check one refresh earlier.
    EXPECT_LE(order_at(check_of_pass(frames - 1)), 9);
}

TEST_F(Title, PastOrderNineWaitsForThePrecomputation) {
    open_display();
    start_short_song();
    // The song passes order 9 about a second in, so from then until this key only the missing
    // precomputation keeps the title running.
    virtual_time::script_key(1500, 'P');
    EXPECT_FALSE(do_title());
    EXPECT_FALSE(abort_flag);
    EXPECT_GE(virtual_time::now_ms(), 1500);
    // Two refreshes at 60 Hz take 33.3 ms, which gives the limit of 1534.
    EXPECT_LE(virtual_time::now_ms(), 1534) << "two passes: the one that saw the key, the check after";
    // This comes last because order_at rewinds the clock that the checks above read.
    EXPECT_GT(order_at(1200 * virtual_time::counts_per_second / 1000), 9) << "the song passed order 9 long before";
}

}  // namespace
