// The sunrise's bar frame in the virtual-time backend, with the bars smeared
// 400 wide (t = 0) and sharp (t = 3000), against a plain copy of one 640×480
// 16-bit frame; and the band alone, by running sums and by adding into every
// covered column.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_display.h"
#include "display/display.h"
#include "backends/virtual_time/virtual_time.h"
#include "scenes/sunrise.h"
#include "shell/shell.h"
#include "base/stopwatch.h"

namespace {

void open_sunrise() {
    static bool ready = false;
    if (ready) return;
    bench::open_display();
    if (init_sunrise()) std::abort();
    ready = true;
}

void bar_frame(benchmark::State& state) {
    open_sunrise();
    const int32_t t = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        virtual_time::set_time_ms(0);
        scene_clock.reset();
        virtual_time::set_time_ms(t);
        if (bars_frame() == BarsFrame::failed) state.SkipWithError("frame failed");
    }
}
BENCHMARK(bar_frame)->ArgName("t")->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);

void band_by_running_sums(benchmark::State& state) {
    open_sunrise();
    place_bars(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        smear_bars();
        benchmark::DoNotOptimize(bar_band.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(band_by_running_sums)->ArgName("t")->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);

// What the running sums replace: every bar adds into each column it covers.
void band_by_every_column(benchmark::State& state) {
    open_sunrise();
    place_bars(static_cast<int32_t>(state.range(0)));
    std::vector<uint16_t> band(bar_band_width * bar_band_height);
    for (auto _ : state) {
        std::fill(band.begin(), band.end(), 0);
        for (int i = 0; i < bar_particle_count; ++i) {
            const BarParticle& p = bar_particles[i];
            uint16_t value = static_cast<uint16_t>(p.intensity * 256 / p.width);
            uint16_t* row = band.data() + p.row * bar_band_width;
            for (int x = p.left; x < p.left + p.width; ++x) row[x] = static_cast<uint16_t>(row[x] + value);
        }
        benchmark::DoNotOptimize(band.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(band_by_every_column)->ArgName("t")->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
