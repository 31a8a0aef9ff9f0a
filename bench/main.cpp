// The benchmarks' main: the stand-in's backend chosen first, as the program's
// main chooses its own. Virtual time for the frames in memory; the desktop's
// backend (its real clock and sleeps) for the fractal's sampling.
#include <benchmark/benchmark.h>

#ifdef MORVANE_BENCH_ON_THE_DESKTOP
#include "backends/sdl/sdl_backend.h"
#else
#include "backends/virtual_time/virtual_time.h"
#endif

int main(int argc, char** argv) {
#ifdef MORVANE_BENCH_ON_THE_DESKTOP
    platform::use_backend(platform::sdl_backend());
#else
    virtual_time::install();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
