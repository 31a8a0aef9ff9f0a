// The program's only clock: milliseconds on the performance counter.
#pragma once

#include <cstdint>

class Stopwatch {
public:
    Stopwatch();

    int64_t now();            // reads the counter, in milliseconds of no fixed origin
    void reset();             // the mark becomes now, the accumulator empty
    int32_t lap();            // milliseconds since the mark; the mark moves to now
    int32_t elapsed();        // milliseconds since the mark; the mark stays
    bool tick(int32_t step);  // true when more than one step has gathered; uses one up

private:
    int64_t counts_per_second;
    int64_t counter;
    int64_t now_ms;
    int64_t mark_ms;
    int32_t accumulator;
};

// The scenes' clock; each scene resets it when it starts its own timing.
extern Stopwatch scene_clock;
