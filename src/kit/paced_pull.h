// A sound device that plays on a clock rather than on a thread of its own:
// by a time t after its start it has taken t × rate frames (and `ahead`
// frames more), pulled in chunks whenever someone asks it to catch up. The
// silent output and the virtual-time backend's device both play this way.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "kit/sound_output.h"

namespace sound_output {

class PacedPull {
public:
    void start(Pull pull, void* context, int rate, int ahead_frames, int64_t counts_per_second, int64_t now) {
        pull_ = pull;
        context_ = context;
        rate_ = rate;
        ahead_ = ahead_frames;
        counts_per_second_ = counts_per_second;
        start_ = now;
        taken_ = 0;
    }
    // Nothing ran for `counts` of the clock (the machine slept), the device
    // neither: it plays on from where it was.
    void pause_for(int64_t counts) { start_ += counts; }
    void stop() {
        pull_ = nullptr;
        context_ = nullptr;
    }

    // Takes every frame due by the clock's `now`; `taken(frames, count, first)`
    // sees each chunk, `first` its first frame's number counted from the start.
    template <class Taken>
    void catch_up(int64_t now, Taken&& taken) {
        if (!pull_) return;
        int64_t due = (now - start_) * rate_ / counts_per_second_ + ahead_;
        while (taken_ < due) {
            int count = static_cast<int>(std::min<int64_t>(chunk_frames, due - taken_));
            pull_(chunk_.data(), count, context_);
            taken(chunk_.data(), count, taken_);
            taken_ += count;
        }
    }

    int64_t frames_taken() const { return taken_; }
    int64_t start_counts() const { return start_; }

private:
    static constexpr int chunk_frames = 4096;

    Pull pull_ = nullptr;
    void* context_ = nullptr;
    int rate_ = 0;
    int ahead_ = 0;
    int64_t counts_per_second_ = 1;
    int64_t start_ = 0;
    int64_t taken_ = 0;
    std::array<int16_t, chunk_frames * 2> chunk_{};
};

}  // namespace sound_output
