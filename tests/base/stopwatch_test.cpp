// The stopwatch on a virtual clock that only moves when the test says so.
#include "base/stopwatch.h"
#include "support.h"

namespace {

class StopwatchTest : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        // Starting at 1000 instead of 0 exposes a watch that measures from zero: the elapsed test
        // would then read 1007 ms, not 7.
        virtual_time::set_time_ms(1000);
    }
};

// What the watch holds over from its steps, as its next step tells it: the
// milliseconds gathered, counted back from the wait until tick(step) is true.
int32_t left_over_ms(Stopwatch& watch, int32_t step) {
    int32_t waited = 0;
    // A tick needs step + 1 ms, so the wait reveals the rest: with 1 ms left and a step of 2, two
    // waits reach 3 ms, and 2 + 1 - 2 = 1. If no tick comes, 100 waits give a negative result that
    // no case expects. The tick that ends the loop uses up a step itself.
    for (; !watch.tick(step) && waited < 100; ++waited) virtual_time::advance_ms(1);
    return step + 1 - waited;
}

TEST_F(StopwatchTest, TickUsesUpOnlyWhatExceedsOneStep) {
    struct Case {
        int gathered_ms;
        bool ticks;
        int left_ms;
    };
    for (Case c : {Case{2, false, 2}, Case{3, true, 1}, Case{0, false, 0}, Case{1, false, 1}}) {
        Stopwatch watch;
        virtual_time::advance_ms(c.gathered_ms);
        EXPECT_EQ(watch.tick(2), c.ticks) << c.gathered_ms;
        EXPECT_EQ(left_over_ms(watch, 2), c.left_ms) << c.gathered_ms;
    }
}

TEST_F(StopwatchTest, AHundredMillisecondsGiveFortyNineSteps) {
    Stopwatch watch;
    virtual_time::advance_ms(100);
    int steps = 0;
    while (watch.tick(2)) ++steps;
    // 100 - 49 * 2 = 2, and a rest equal to the step does not pay for a fiftieth.
    EXPECT_EQ(steps, 49);
    EXPECT_EQ(left_over_ms(watch, 2), 2);
}

TEST_F(StopwatchTest, TimeSpentInsideStepsCountsToo) {
    Stopwatch watch;
    virtual_time::advance_ms(5);
    int steps = 0;
    while (watch.tick(2)) {
        // The first tick leaves 3 ms, these 4 make it 7, and three more ticks bring it to 5, 3 and
        // 1.
        if (++steps == 1) virtual_time::advance_ms(4);  // a slow step
    }
    EXPECT_EQ(steps, 4);  // 9 ms in all: 4 steps, 1 ms left
    EXPECT_EQ(left_over_ms(watch, 2), 1);
}

TEST_F(StopwatchTest, ElapsedKeepsTheMarkAndLapMovesIt) {
    Stopwatch watch;
    virtual_time::advance_ms(7);
    EXPECT_EQ(watch.elapsed(), 7);
    virtual_time::advance_ms(3);
    EXPECT_EQ(watch.elapsed(), 10);
    EXPECT_EQ(watch.lap(), 10);
    EXPECT_EQ(watch.lap(), 0);
}

TEST_F(StopwatchTest, ResetEmptiesTheAccumulator) {
    Stopwatch watch;
    virtual_time::advance_ms(2);
    EXPECT_FALSE(watch.tick(2));
    virtual_time::advance_ms(5);
    // Drops both the 2 ms the failed tick gathered and the 5 ms no tick has seen yet.
    watch.reset();
    virtual_time::advance_ms(2);
    EXPECT_FALSE(watch.tick(2)) << "counts from the reset: 2 ms, not 9";
    virtual_time::advance_ms(1);
    EXPECT_TRUE(watch.tick(2));
}

TEST_F(StopwatchTest, MillisecondsAreTruncatedCounterReadings) {
    virtual_time::set_time_ms(0);
    Stopwatch watch;
    virtual_time::advance_counts(19'999);  // 1.9999 ms
    EXPECT_EQ(watch.now(), 1);
    EXPECT_EQ(watch.elapsed(), 1);
}

TEST_F(StopwatchTest, DifferencesBeyondThirtyOneBitsWrap) {
    Stopwatch watch;
    // The shift needs 64 bits, since 2^31 does not fit an int32_t; the elapsed time then wraps to
    // -2^31 + 5.
    virtual_time::advance_ms((int64_t{1} << 31) + 5);
    EXPECT_EQ(watch.elapsed(), INT32_MIN + 5);
}

TEST_F(StopwatchTest, SceneClockIsAStopwatchLikeAnyOther) {
    scene_clock.reset();
    virtual_time::advance_ms(3000);
    EXPECT_EQ(scene_clock.elapsed(), 3000);
}

}  // namespace
