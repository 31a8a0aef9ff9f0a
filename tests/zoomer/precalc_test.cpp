// The precomputation's numbers, and its thread's way of stopping.
#include <algorithm>
#include <cmath>
#include <thread>

#include "support.h"
#include "zoomer/precalc.h"

namespace {

// The tables are computed once for all the tests that read them.
class Tables : public ::testing::Test {
protected:
    // The loop counts only calls that return false, so the count starts at 1 to include the last
    // call, the one that returns true.
    static void SetUpTestSuite() {
        restart_precalc();
        calls = 1;
        while (!precalc_step(precalc_state)) ++calls;
    }
    static int calls;
    static int depth(int col, int row) { return depth_table[row * frame_width + col]; }
    static int angle(int col, int row) { return angle_table[row * frame_width + col]; }
    // All rings of one angle lie side by side, so the angle picks the block and the ring the place
    // inside it.
    static int sample(int a, int k) { return ring_image[a * ring_count + k]; }
};
int Tables::calls = 0;

TEST(EscapeCount, CentreAndSimplePoints) {
    EXPECT_EQ(escape_count(zoom_centre_x, zoom_centre_y), 205);
    EXPECT_EQ(escape_count(0, 0), 256) << "inside the set";
    EXPECT_EQ(escape_count(2, 0), 1);
    // From z = 0.5 the steps are 0.5, 0.75, 1.0625 and 1.629, with squares 0.25, 0.56, 1.13 and
    // 2.65. The fourth is the first above 2, hence 4; a limit of 4 on the square would give 5.
    EXPECT_EQ(escape_count(0.5, 0), 4) << "bail-out at 2, not 4";
    EXPECT_EQ(escape_count(-2, 0), 1);
}

TEST_F(Tables, TakesFourThousandThreeHundredThirtyNineCalls) {
    EXPECT_EQ(calls, 4339);
    EXPECT_EQ(precalc_state.phase, -1);
    EXPECT_TRUE(precalc_step(precalc_state)) << "stays finished";
}

TEST_F(Tables, DepthAndAngleOfTellingPixels) {
    struct Case {
        int col, row, depth, angle;
    };
    // A full turn is 1024 units, counted anticlockwise from the right: up is 256, left 512, down
    // 768. The centre has no direction and reports 256. A depth of -1 means that only the angle is
    // checked, as on the diagonals, where 127 and 639 fall one short of the even eighths 128 and
    // 640.
    const Case cases[] = {
        {150, 120, 1374, 256},                                                                    // the centre
        {151, 120, 527, 0},    {149, 120, 527, 512}, {150, 119, 527, 256}, {150, 121, 527, 768},  // neighbours
        {151, 119, -1, 127},   {149, 121, -1, 639},  {149, 119, -1, 384},  {151, 121, -1, 896},   // diagonals
        {0, 0, 4, 402},        {299, 0, 4, 110},     {0, 239, 4, 621},     {299, 239, 4, 914},    // corners
    };
    for (const Case& c : cases) {
        if (c.depth >= 0) {
            EXPECT_EQ(depth(c.col, c.row), c.depth) << c.col << "," << c.row;
        }
        EXPECT_EQ(angle(c.col, c.row), c.angle) << c.col << "," << c.row;
    }
}

TEST_F(Tables, RangesOverTheWholeFrame) {
    auto [min_depth, max_depth] = std::minmax_element(depth_table, depth_table + frame_width * frame_height);
    auto [min_angle, max_angle] = std::minmax_element(angle_table, angle_table + frame_width * frame_height);
    EXPECT_EQ(*min_depth, 4);
    EXPECT_EQ(*max_depth, 1374);
    EXPECT_EQ(*min_angle, 0);
    EXPECT_EQ(*max_angle, 1022);
}

TEST_F(Tables, OuterRingEscapesAtOnceAndDeepRingsHoldTheCentre) {
    for (int a = 0; a < ring_samples; ++a) {
        EXPECT_TRUE(sample(a, 0) == 1 || sample(a, 0) == 2) << a;
        // At ring 3800 the radius 2 * 0.99^3800 is about 5e-17, too small to change the count of
        // the centre itself.
        for (int k = 3800; k < ring_count; ++k) ASSERT_EQ(sample(a, k), 205) << a << "," << k;
    }
}

TEST_F(Tables, RingsAgreeWithTheOnePointDefinition) {
    // The rings are computed many points at a time; every sample must be the
    // byte of the plain escape count of its point.
    const int rings[] = {0, 1, 37, 300, 777, 1234, 2047, 2900, 3500, 3799, 4095};
    // The radius is multiplied up ring by ring, since std::pow could round differently and tip a
    // count. It only moves forward, so the ring list must ascend.
    double radius = 2.0;
    int k = 0;
    for (int ring : rings) {
        for (; k < ring; ++k) radius *= 0.99;
        for (int a = 0; a < ring_samples; ++a) {
            double theta = (a * pi_approx) * 0.001953125;
            // The mask turns the cap of 256, a point that never escapes, into the byte 0.
            int expected =
                escape_count(std::cos(theta) * radius + zoom_centre_x, std::sin(theta) * radius + zoom_centre_y) & 0xFF;
            ASSERT_EQ(sample(a, ring), expected) << "ring " << ring << " angle " << a;
            ASSERT_EQ(ring_tiles[ring_tile_offset(a, ring)], expected) << "the zoomer's tiled copy, ring " << ring;
        }
    }
}

TEST_F(Tables, EveryKernelVersionCountsWholeRingsLikeTheOnePointLoop) {
    const int rings[] = {0, 150, 900, 1800, 2600, 3300, 4095};
    for (const EscapeVersion& version : escape_versions()) {
        SCOPED_TRACE(version.name);
        double radius = 2.0;
        int k = 0;
        for (int ring : rings) {
            for (; k < ring; ++k) radius *= 0.99;
            for (int first = 0; first < ring_samples; first += escape_batch) {
                double cx[escape_batch], cy[escape_batch];
                int counts[escape_batch];
                // Both sides get the same coordinates, so only the counting is compared, and on
                // full counts, where 256 stays distinct from 0.
                ring_points(radius, first, cx, cy);
                version.run(cx, cy, counts);
                for (int i = 0; i < escape_batch; ++i)
                    ASSERT_EQ(counts[i], escape_count(cx[i], cy[i])) << "ring " << ring << " angle " << first + i;
            }
        }
    }
    EXPECT_STREQ(escape_versions().back().name, "plain");
}

// The thread, started as the shell starts it.
class PrecalcThread : public test::Fresh {
protected:
    // The thread must be finished before the base class resets the state it works on, even when an
    // assertion ended the test early.
    void TearDown() override {
        while (!precalc_done.load(std::memory_order_acquire)) std::this_thread::yield();
        test::Fresh::TearDown();
    }
    void start() {
        DWORD id;
        CreateThread(nullptr, 0, precalc_thread, nullptr, 0, &id);
    }
    void wait() {
        while (!precalc_done.load(std::memory_order_acquire)) std::this_thread::yield();
    }
};

TEST_F(PrecalcThread, AbortBeforeTheStartMeansNoStepAtAll) {
    restart_precalc();
    abort_flag = true;
    start();
    wait();
    EXPECT_EQ(precalc_state.phase, 0);
}

TEST_F(PrecalcThread, AbortTakesEffectBetweenSteps) {
    restart_precalc();
    // The hook is set before the thread starts, so that no sleep goes uncounted.
    virtual_time::on_background_sleep([](int count) {
        if (count == 10) abort_flag = true;
    });
    start();
    wait();
    // The tenth sleep was followed by its step, then the flag was seen.
    EXPECT_EQ(precalc_state.phase, 1);
    EXPECT_EQ(precalc_state.index, 10);
}

TEST_F(PrecalcThread, FinishedTablesAreVisibleOnceDoneIsSeen) {
    restart_precalc();
    start();
    wait();
    EXPECT_EQ(precalc_state.phase, -1);
    EXPECT_EQ(depth_table[120 * frame_width + 150], 1374);
    // Angle 512 is half a turn, and ring 4000 lies in the deep range where each sample equals the
    // centre's 205.
    EXPECT_EQ(ring_image[512 * ring_count + 4000], 205);
    EXPECT_EQ(ring_tiles[ring_tile_offset(512, 4000)], 205) << "the tiled copy is published with the tables";
}

}  // namespace
