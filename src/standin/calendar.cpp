/*
 * Answers time() from a seed held under a mutex, the chosen second and the clock reading taken
 * with it, or from the system's call while no seed is set.
 */
#include "standin/calendar.h"

#include <ctime>
#include <mutex>
#include <optional>

#include "standin/backend.h"

namespace {

struct Seed {
    int64_t seconds;
    int64_t counter;  // the clock when the calendar was seeded
};
std::mutex mutex;
std::optional<Seed> seed;

}  // namespace

namespace platform {

void seed_calendar(int64_t seconds) {
    std::lock_guard lock(mutex);
    seed = Seed{seconds, counter_now()};
}

void unseed_calendar() {
    std::lock_guard lock(mutex);
    seed.reset();
}

}  // namespace platform

extern "C" time_t __real_time(time_t* out);

extern "C" time_t __wrap_time(time_t* out) {
    std::optional<Seed> from;
    {
        std::lock_guard lock(mutex);
        from = seed;
    }
    if (!from) return __real_time(out);
    // Integer division drops the part second: 2.9 seconds' worth of counts after a seed of 1000
    // gives 1002.
    time_t now =
        static_cast<time_t>(from->seconds + (platform::counter_now() - from->counter) / platform::counts_per_second);
    if (out) *out = now;
    return now;
}
