#include "backends/sdl/frame_pacing.h"

#include <algorithm>

namespace platform {

// Slots are counted from the origin rather than added up, so that a clock
// whose second is no whole number of slots keeps exactly 60 to the second.
int64_t FramePacer::slot(int64_t frame) const {
    return origin_ + (frame * counts_per_second_ + frames_per_second_ - 1) / frames_per_second_;
}

int64_t FramePacer::present_at(int64_t now) {
    int64_t next = slot(frames_ + 1);
    if (!started_ || now >= slot(frames_ + 2)) {  // a whole slot late
        started_ = true;
        origin_ = now;
        frames_ = 0;
        return now;
    }
    ++frames_;
    return std::max(next, now);
}

}  // namespace platform
