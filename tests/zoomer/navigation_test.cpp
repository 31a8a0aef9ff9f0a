// The zoomer's fixed step and its loop.
#include <cmath>

#include "music/music.h"
#include "music/xm_fixture.h"
#include "support.h"
#include "zoomer/frame.h"
#include "zoomer/navigation.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

namespace {

class Navigation : public test::Fresh {};

// Position moves by the speed held before the step, and only then does the speed change, so the
// first step leaves depth and angle at 0 and shows up in the speeds alone.
TEST_F(Navigation, FirstStepFromRest) {
    EXPECT_FALSE(navigation_step());
    EXPECT_EQ(view_depth, 0);
    EXPECT_EQ(view_angle, 0);
    EXPECT_DOUBLE_EQ(depth_speed, 0.00025);
    EXPECT_DOUBLE_EQ(angle_speed, 0.00005);
    EXPECT_EQ(magnification, 1);
}

TEST_F(Navigation, BouncesWrapsAndDrifts) {
    struct Case {
        const char* what;
        double depth, depth_speed_before, angle, angle_speed_before;
        double depth_after, depth_speed_after, angle_after, angle_speed_after;
    };
    // A depth below 0 is mirrored and its speed reversed with the fraction dropped before the
    // drift is added: 1.0 - 2.6 = -1.6 becomes 1.6, and the speed becomes 2 + 0.00025. At the deep
    // end the depth is not mirrored: 3996.2 + 1.6 stays 3997.8, while the speed turns to -1 -
    // 0.00025. The drift is upward up to and including 1798 and 512, and downward past them.
    const Case cases[] = {
        {"bounce at 0 keeps the whole part", 0.5, -0.7, 100, 0, 0.2, 0.00025, 100, 0.00005},
        {"bounce at 0 of a fast speed", 1.0, -2.6, 100, 0, 1.6, 2.00025, 100, 0.00005},
        {"bounce at the deep end", 3996.2, 1.6, 100, 0, 3997.8, -1.00025, 100, 0.00005},
        {"angle wraps up", 10, 0, 1023.5, 1.0, 10, 0.00025, 0.5, 1.00005},
        {"angle wraps down", 10, 0, 0.2, -0.5, 10, 0.00025, 1023.7, -0.50005},
        {"a full turn stays", 10, 0, 1000, 24, 10, 0.00025, 1024, 23.99995},
        {"exactly at the depth rest", 1797.5, 0.5, 512, 0, 1798, 0.50025, 512, 0.00005},
        {"just past the rests", 1798.5, 0, 512.5, 0, 1798.5, -0.00025, 512.5, -0.00005},
    };
    for (const Case& c : cases) {
        // All four values are shared state that the previous case has changed, so each case sets
        // every one.
        view_depth = c.depth;
        depth_speed = c.depth_speed_before;
        view_angle = c.angle;
        angle_speed = c.angle_speed_before;
        navigation_step();
        EXPECT_NEAR(view_depth, c.depth_after, 1e-9) << c.what;
        EXPECT_NEAR(depth_speed, c.depth_speed_after, 1e-12) << c.what;
        EXPECT_NEAR(view_angle, c.angle_after, 1e-9) << c.what;
        EXPECT_NEAR(angle_speed, c.angle_speed_after, 1e-12) << c.what;
        // The offsets follow the position after the move and lose its fraction: 3997.8 gives 3997.
        EXPECT_EQ(depth_offset, int16_t(std::trunc(c.depth_after))) << c.what;
        EXPECT_EQ(angle_offset, int16_t(std::trunc(c.angle_after))) << c.what;
    }
}

TEST_F(Navigation, TrajectoryFromRest) {
    int first_past_depth_rest = 0, first_past_angle_rest = 0;
    for (int step = 1; step <= 15172; ++step) {
        navigation_step();
        if (!first_past_depth_rest && view_depth > 1798) {
            first_past_depth_rest = step;
            EXPECT_NEAR(depth_speed, 0.948, 0.001);
        }
        if (!first_past_angle_rest && view_angle > 512) first_past_angle_rest = step;
        if (step == 7586) {
            EXPECT_NEAR(view_depth, 3596.71, 0.01);
            EXPECT_NEAR(double(magnification), 5.0e15, 0.1e15);
        }
    }
    EXPECT_EQ(first_past_depth_rest, 3794);
    EXPECT_EQ(first_past_angle_rest, 4526);
    EXPECT_NEAR(view_depth, 0, 1e-12);
}

// The depths are set past the deep end on purpose, as a step does not clamp them and the
// magnification follows them.
TEST_F(Navigation, MagnificationSaturatesInsteadOfOverflowing) {
    view_depth = 4344;
    navigation_step();
    EXPECT_GT(magnification, int64_t{9'000'000'000'000'000'000});
    view_depth = 4400;
    navigation_step();
    EXPECT_EQ(magnification, INT64_MAX);
    view_depth = 1e300;
    depth_speed = 1e300;
    navigation_step();
    EXPECT_EQ(magnification, INT64_MAX);
}

// The zoomer loop on a short song whose orders pass quickly.
class ZoomerLoop : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        ASSERT_FALSE(visual_load());
    }
    // The song is stopped before the base class tears down.
    void TearDown() override {
        music_stop();
        test::Fresh::TearDown();
    }
    void start_short_song() {
        virtual_time::set_resource(158, fixture::short_song(100));
        ASSERT_FALSE(music_start());
    }
    // The order heard `counts` after the song started, asked of a fresh start.
    int order_after(int64_t counts) {
        music_stop();
        virtual_time::set_time_ms(0);
        start_short_song();
        virtual_time::advance_counts(counts);
        return music_order();
    }
};

// Each pass of the loop: its steps, its frame (the flip waits for the next
// 60 Hz refresh), one look into the message queue (1 ms on the virtual clock).
int64_t steps_of_pass(int pass) {
    if (pass == 1) return 0;
    // Adding 59 rounds the division up to a whole count. Pass 4, for example, starts its steps
    // after the third refresh at 50 ms plus 1 ms, at 51 ms.
    int64_t refresh = ((pass - 1) * virtual_time::counts_per_second + 59) / 60;
    return refresh + virtual_time::counts_per_second / 1000;
}

TEST_F(ZoomerLoop, EndsAfterOrder31WithOneMoreFrame) {
    start_short_song();
    zoomer_loop();
    int frames = virtual_time::flip_count();
    EXPECT_FALSE(abort_flag);
    EXPECT_GT(frames, 180);
    // The last frame's pass was the first whose steps heard order 32 or later.
    EXPECT_GT(order_after(steps_of_pass(frames)), 31);
    EXPECT_LE(order_after(steps_of_pass(frames - 1)), 31);
}

TEST_F(ZoomerLoop, EscapeLeavesAtTheNextPoll) {
    virtual_time::script_key(100, VK_ESCAPE);
    zoomer_loop();
    EXPECT_TRUE(escape_flag);
    EXPECT_FALSE(abort_flag);
    // The sixth flip ends at 100 ms, and the poll right after it finds the key.
    EXPECT_EQ(virtual_time::flip_count(), 6) << "frames at 17, 33, 50, 67, 83, 100 ms";
}

TEST_F(ZoomerLoop, FailedFrameLeavesAtOnce) {
    // The first Blt comes before the flip, so no frame is counted.
    virtual_time::fail_call(virtual_time::Call::Blt, 1, DDERR_GENERIC);
    zoomer_loop();
    EXPECT_EQ(virtual_time::flip_count(), 0);
    EXPECT_FALSE(abort_flag) << "the ending still runs";
}

TEST_F(ZoomerLoop, ClosedWindowEndsIt) {
    virtual_time::script_close(50);
    zoomer_loop();
    EXPECT_TRUE(abort_flag);
}

}  // namespace
