#include "standin/frame_pacing.h"

#include <algorithm>

namespace platform {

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
