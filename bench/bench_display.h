// What the benchmarks share: the display opened on the virtual-time backend as
// the program opens it, and a plain copy of one 640×480 16-bit frame, the
// yardstick that every frame is measured against in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "backends/virtual_time/virtual_time.h"
#include "window.h"

namespace bench {

// A window of the program's window procedure and the display on it, with
// rows packed as on the display the program runs on, once. Aborts when it
// fails.
inline void open_display() {
    static bool open = false;
    if (open) return;
    open = true;
    virtual_time::set_pitch_padding(0);
    if (InitDirectDraw(test::open_window())) std::abort();
}

inline void plain_frame_copy(benchmark::State& state) {
    std::vector<uint16_t> from(640 * 480, 0x1234), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_frame_copy)->Unit(benchmark::kMicrosecond);

}  // namespace bench
