/*
 * Gives each flip a slot on a 60 Hz timeline and sleeps the calling thread until that slot comes.
 */
#include "standin/frame_pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

int64_t FramePacer::present_at(int64_t now) {
    int64_t next = slot(frames_ + 1);
    // After frame 1, slot 2 is next; a flip at slot 3 or later restarts.
    if (!started_ || now >= slot(frames_ + 2)) {  // a whole slot late
        started_ = true;
        origin_ = now;
        frames_ = 0;
        return now;
    }
    ++frames_;
    return std::max(next, now);
}

void FramePacer::hold() {
    using namespace std::chrono;
    using Counts = duration<int64_t, std::ratio<1, counts_per_second>>;
    Counts at(present_at(counter_now()));
    std::this_thread::sleep_until(steady_clock::time_point(duration_cast<steady_clock::duration>(at)));
}

}  // namespace platform
