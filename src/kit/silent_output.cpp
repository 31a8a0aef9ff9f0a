#include "kit/silent_output.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace platform {

namespace {

constexpr int chunk_frames = 4096;

std::mutex mutex;
bool silent = false;
int frame_rate = 0;
AudioPull pull = nullptr;
void* pull_context = nullptr;
int64_t start_counts = 0;
int64_t frames_taken = 0;

}  // namespace

void play_silently(bool on) { silent = on; }
bool plays_silently() { return silent; }

namespace silent_output {

// Nothing waits ahead of what is "heard": no latency.
bool open(int rate, int* latency_frames) {
    std::lock_guard lock(mutex);
    frame_rate = rate;
    *latency_frames = 0;
    return true;
}

void start(AudioPull new_pull, void* context) {
    std::lock_guard lock(mutex);
    pull = new_pull;
    pull_context = context;
    start_counts = backend->counter();
    frames_taken = 0;
}

void stop() {
    std::lock_guard lock(mutex);
    pull = nullptr;
    pull_context = nullptr;
}

void catch_up() {
    std::lock_guard lock(mutex);
    if (!pull) return;
    int64_t due = (backend->counter() - start_counts) * frame_rate / backend->counter_frequency();
    std::array<int16_t, chunk_frames * 2> dropped;
    while (frames_taken < due) {
        int count = static_cast<int>(std::min<int64_t>(chunk_frames, due - frames_taken));
        pull(dropped.data(), count, pull_context);
        frames_taken += count;
    }
}

void close() { stop(); }

}  // namespace silent_output
}  // namespace platform
