/*
 * Takes a song's frames at the pace of a real device and throws them away. After start has noted
 * the counter, frames are pulled only inside catch_up, on the caller's thread, so the song stands
 * still until someone asks.
 */
#include "kit/silent_output.h"

#include <windows.h>

#include <mutex>

#include "kit/paced_pull.h"

namespace silent_output {

namespace {

std::mutex mutex;
bool silent = false;
int frame_rate = 0;
sound_output::PacedPull device;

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

void start(sound_output::Pull pull, void* context) {
    std::lock_guard lock(mutex);
    device.start(pull, context, frame_rate, 0, counter_frequency(), counter());
}

void stop() {
    // catch_up holds this mutex through its pulls, so a pull in progress ends before stop returns.
    std::lock_guard lock(mutex);
    device.stop();
}

void catch_up() {
    std::lock_guard lock(mutex);
    device.catch_up(counter(), [](const int16_t*, int, int64_t) {});
}

void close() { stop(); }

}  // namespace silent_output
