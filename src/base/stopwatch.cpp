/*
 * Each reading turns the absolute performance count into whole milliseconds, and times are
 * differences from one shared mark, so lap, tick and reset on the same object shorten each other's
 * next interval.
 */
#include "base/stopwatch.h"

#include <windows.h>

Stopwatch::Stopwatch() : counter(0), now_ms(0), mark_ms(0), accumulator(0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counts_per_second = frequency.QuadPart;
    // Comes after the frequency is stored, because now() divides by it.
    reset();
}

int64_t Stopwatch::now() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    counter = count.QuadPart;
    now_ms = counter * 1000 / counts_per_second;
    return now_ms;
}

void Stopwatch::reset() {
    now();
    mark_ms = now_ms;
    accumulator = 0;
}

// Only the low 32 bits of the two readings take part, so a difference wraps
// instead of overflowing.
static int32_t difference(int64_t later, int64_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

int32_t Stopwatch::lap() {
    now();
    int32_t d = difference(now_ms, mark_ms);
    mark_ms = now_ms;
    return d;
}

int32_t Stopwatch::elapsed() {
    now();
    return difference(now_ms, mark_ms);
}

bool Stopwatch::tick(int32_t step) {
    accumulator = static_cast<int32_t>(static_cast<uint32_t>(accumulator) + static_cast<uint32_t>(lap()));
    // With a step of 20 and 50 ms gathered, this call leaves 30, an immediate second leaves 10 and
    // a third returns false; exactly 20 is not enough.
    if (accumulator > step) {
        accumulator -= step;
        return true;
    }
    return false;
}

Stopwatch scene_clock;
