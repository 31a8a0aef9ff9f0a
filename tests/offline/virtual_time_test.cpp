// What makes a run in virtual time come out the same on every machine: a
// background thread in step with the clock, and the seeded calendar.
#include <atomic>
#include <chrono>
#include <ctime>

#include "standin/calendar.h"
#include "support.h"

namespace {

class VirtualTime : public test::Fresh {};

std::atomic<int> steps{0};
std::atomic<bool> stop{false};

// A background worker like the fractal's sampling: a sleep of 1 ms before
// every step, and steps that take real time.
DWORD WINAPI worker(LPVOID) {
    for (;;) {
        Sleep(1);
        if (stop) return 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (std::chrono::steady_clock::now() < until) {
        }
        ++steps;
    }
}

TEST_F(VirtualTime, AThreadInStepTakesOneStepPerMillisecondOfTheMainThreadsClock) {
    virtual_time::run_background_in_step(true);
    steps = 0;
    stop = false;
    CreateThread(nullptr, 0, worker, nullptr, 0, nullptr);
    EXPECT_EQ(steps, 0);
    Sleep(10);
    EXPECT_EQ(steps, 10) << "every wake-up up to 10 ms ran before the clock moved on";
    test::open_window();
    EXPECT_FALSE(poll_messages());  // an empty queue moves the clock by 1 ms
    EXPECT_EQ(steps, 11);
    Sleep(5);
    EXPECT_EQ(steps, 16);
    stop = true;
    Sleep(1);  // its last wake-up: it sees the stop and ends
    Sleep(1000);
    EXPECT_EQ(steps, 16);
    EXPECT_EQ(virtual_time::now_ms(), 1017);
}

TEST_F(VirtualTime, TheSeededCalendarRunsWithTheClockAndResetForgetsIt) {
    platform::seed_calendar(1'000'000);
    EXPECT_EQ(std::time(nullptr), 1'000'000);
    virtual_time::advance_ms(2500);
    time_t stored = 0;
    EXPECT_EQ(std::time(&stored), 1'000'002);
    EXPECT_EQ(stored, 1'000'002);

    virtual_time::reset();
    auto system_now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    EXPECT_NEAR(double(std::time(nullptr)), double(system_now), 2.0) << "unseeded, the system's calendar";
}

}  // namespace
