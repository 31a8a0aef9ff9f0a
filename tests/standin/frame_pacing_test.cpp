// The show's pace on desktops of other refresh rates, in simulated time: a
// desktop refreshes at its own rate, and its renderer's present either waits
// for the next refresh or (where the vertical-blank wait does not work)
// returns at once. Whatever the desktop, the show gets 60 frames a second.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "standin/frame_pacing.h"

namespace {

constexpr int64_t second = platform::counts_per_second;
constexpr int64_t ms = second / 1000;
constexpr int64_t slot = second / 60;  // 166666 counts: 60 slots take one count less than a second

struct Desktop {
    const char* name;
    int hz;
    bool waits;     // the present waits for the next refresh
    int64_t phase;  // the time of refresh 0
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.name; }

int64_t refresh_time(const Desktop& d, int64_t j) { return d.phase + (j * second + d.hz - 1) / d.hz; }

// The first refresh after `t`: a present issued at a refresh makes the next one.
int64_t refresh_after(const Desktop& d, int64_t t) {
    int64_t j = std::max<int64_t>(0, (t - d.phase) * d.hz / second);
    while (refresh_time(d, j) <= t) ++j;
    return j;
}

struct Shown {
    int64_t at;       // when the frame went on screen
    int64_t refresh;  // on which refresh of the desktop (waiting presents only)
};

// The show's loop: render a frame (`render(k)` counts), flip it, present it
// when the pacer says, and go on when the present returns.
std::vector<Shown> run(const Desktop& d, int frames, const std::function<int64_t(int)>& render) {
    platform::FramePacer pacer;
    std::vector<Shown> shown;
    int64_t now = 5 * ms;
    for (int k = 0; k < frames; ++k) {
        now += render(k);
        int64_t at = pacer.present_at(now);
        EXPECT_GE(at, now) << "frame " << k;
        if (d.waits) {
            int64_t j = refresh_after(d, at);
            now = refresh_time(d, j);
            shown.push_back({now, j});
        } else {
            now = at;
            shown.push_back({at, -1});
        }
    }
    return shown;
}

// 2.3 ms a frame: a machine that runs the zoomer at about 430 frames a
// second when nothing holds it back.
int64_t fast(int) { return 23 * ms / 10; }

const Desktop desktops[] = {
    {"60_Hz", 60, true, 0},
    {"60_Hz_out_of_step", 60, true, 11 * ms},
    {"144_Hz", 144, true, 0},
    {"144_Hz_out_of_step", 144, true, 3 * ms},
    {"240_Hz", 240, true, 1 * ms},
    {"144_Hz_wait_that_does_not_wait", 144, false, 0},
    {"no_vertical_blank_wait", 60, false, 0},
};

class OnEveryDesktop : public ::testing::TestWithParam<Desktop> {};

TEST_P(OnEveryDesktop, SixtyFramesASecondNeverTwoOnOneRefresh) {
    const Desktop& d = GetParam();
    auto shown = run(d, 1 + 600, fast);
    // 600 frames take ten seconds, give or take one refresh of the desktop.
    int64_t ten_seconds = shown[600].at - shown[0].at;
    EXPECT_GE(ten_seconds, 10 * second - second / d.hz);
    EXPECT_LE(ten_seconds, 10 * second + second / d.hz);
    for (size_t k = 1; k < shown.size(); ++k) {
        if (d.waits)
            ASSERT_GT(shown[k].refresh, shown[k - 1].refresh) << "frame " << k;
        else
            ASSERT_EQ(shown[k].at - shown[0].at, (int64_t(k) * second + 59) / 60) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(FramePacing, OnEveryDesktop, ::testing::ValuesIn(desktops),
                         [](const auto& info) { return std::string(info.param.name); });

// How many refreshes of the desktop each frame stays on screen.
std::vector<int64_t> refreshes_per_frame(const Desktop& d, int frames) {
    auto shown = run(d, frames + 1, fast);
    std::vector<int64_t> gaps;
    for (int k = 1; k <= frames; ++k) gaps.push_back(shown[k].refresh - shown[k - 1].refresh);
    return gaps;
}

TEST(FramePacing, FramesGoOutOnTheRefreshesOfA60HzMode) {
    // On a 60 Hz desktop every refresh shows a new frame, whatever the step
    // between the desktop's refreshes and the show's clock.
    for (int64_t phase : {int64_t{0}, 4 * ms, 11 * ms, slot - 1})
        EXPECT_EQ(refreshes_per_frame({"60", 60, true, phase}, 120), std::vector<int64_t>(120, 1)) << phase;
    // 240 Hz: every fourth refresh.
    EXPECT_EQ(refreshes_per_frame({"240", 240, true, 1 * ms}, 120), std::vector<int64_t>(120, 4));
    // 144 Hz: 5 frames on 12 refreshes, each shown for 2 or 3 of them.
    auto gaps = refreshes_per_frame({"144", 144, true, 3 * ms}, 120);
    for (size_t k = 0; k + 5 <= gaps.size(); k += 5) {
        int64_t twelve = 0;
        for (size_t i = k; i < k + 5; ++i) {
            EXPECT_TRUE(gaps[i] == 2 || gaps[i] == 3) << "frame " << i + 1 << ": " << gaps[i];
            twelve += gaps[i];
        }
        EXPECT_EQ(twelve, 12) << "frames " << k + 1 << " to " << k + 5;
    }
}

TEST(FramePacing, SlowFramesAreNotMadeUpForInAHurry) {
    // One frame takes 40 ms (more than two slots): the frames after it keep
    // a slot apart instead of rushing out to catch up.
    for (const Desktop& d : {Desktop{"144", 144, true, 0}, Desktop{"none", 60, false, 0}}) {
        SCOPED_TRACE(d.name);
        auto shown = run(d, 200, [](int k) { return k == 100 ? 40 * ms : fast(k); });
        for (size_t k = 102; k < shown.size(); ++k)
            EXPECT_GE(shown[k].at - shown[k - 1].at, slot - second / d.hz) << "frame " << k;
        EXPECT_NEAR(double(shown[199].at - shown[101].at), 98.0 * slot, double(second / d.hz));
    }
}

TEST(FramePacing, FramesJustOverTheirSlotKeepTheAverage) {
    // A frame's work varies around the slot (15 and 18 ms in turn): a frame
    // that misses its slot by a little goes out at once, and the show still
    // averages 60 frames a second.
    auto shown = run({"none", 60, false, 0}, 601, [](int k) { return k % 2 ? 18 * ms : 15 * ms; });
    EXPECT_NEAR(double(shown[600].at - shown[0].at), 10.0 * second, double(slot));
}

}  // namespace
