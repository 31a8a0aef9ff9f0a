#include "kit/silent_output.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace silent_output {

namespace {

constexpr int chunk_frames = 4096;

std::mutex mutex;
bool silent = false;
int frame_rate = 0;
sound_output::Pull pull = nullptr;
void* pull_context = nullptr;
int64_t start_counts = 0;
int64_t frames_taken = 0;

int64_t counter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t counter_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace

void choose(bool on) { silent = on; }
bool chosen() { return silent; }

// Nothing waits ahead of what is "heard": no latency.
bool open(int rate, int* latency_frames) {
    std::lock_guard lock(mutex);
    frame_rate = rate;
    *latency_frames = 0;
    return true;
}

void start(sound_output::Pull new_pull, void* context) {
    std::lock_guard lock(mutex);
    pull = new_pull;
    pull_context = context;
    start_counts = counter();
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
    int64_t due = (counter() - start_counts) * frame_rate / counter_frequency();
    std::array<int16_t, chunk_frames * 2> dropped;
    while (frames_taken < due) {
        int count = static_cast<int>(std::min<int64_t>(chunk_frames, due - frames_taken));
        pull(dropped.data(), count, pull_context);
        frames_taken += count;
    }
}

void close() { stop(); }

}  // namespace silent_output
