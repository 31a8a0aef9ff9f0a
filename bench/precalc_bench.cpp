// The precomputation: its rings many points at a time against the plain
// one-point loop, its rows, and the whole thread with its sleeps.
#include <benchmark/benchmark.h>

#include <cmath>

#include "shell/shell.h"
#include "zoomer/precalc.h"

namespace {

void rings(benchmark::State& state) {
    for (auto _ : state) {
        restart_precalc();
        for (int k = 0; k < ring_count; ++k) precalc_step(precalc_state);
        benchmark::DoNotOptimize(ring_image[0]);
    }
}
BENCHMARK(rings)->Unit(benchmark::kMillisecond)->Iterations(5);

// The arithmetic of the rings alone, without the stores into the ring image
// (which, angle-major, touch 1024 pages a ring).
void ring_arithmetic(benchmark::State& state) {
    restart_precalc();
    precalc_step(precalc_state);  // the ring points' directions
    for (auto _ : state) {
        double radius = 2.0;
        int64_t sum = 0;
        for (int k = 0; k < ring_count; ++k) {
            for (int first = 0; first < ring_samples; first += escape_batch) {
                double cx[escape_batch], cy[escape_batch];
                int counts[escape_batch];
                ring_points(radius, first, cx, cy);
                escape_counts(cx, cy, counts);
                for (int c : counts) sum += c;
            }
            radius *= 0.99;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ring_arithmetic)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same samples, one point at a time as the definition reads.
void rings_one_point_at_a_time(benchmark::State& state) {
    for (auto _ : state) {
        double radius = 2.0;
        for (int k = 0; k < ring_count; ++k) {
            for (int a = 0; a < ring_samples; ++a) {
                double theta = (a * pi_approx) * 0.001953125;
                ring_image[a * ring_count + k] = static_cast<uint8_t>(
                    escape_count(std::cos(theta) * radius + zoom_centre_x, std::sin(theta) * radius + zoom_centre_y));
            }
            radius *= 0.99;
        }
        benchmark::DoNotOptimize(ring_image[0]);
    }
}
BENCHMARK(rings_one_point_at_a_time)->Unit(benchmark::kMillisecond)->Iterations(1);

void rows(benchmark::State& state) {
    for (auto _ : state) {
        precalc_state = PrecalcState{precalc_rows, 0};
        while (!precalc_step(precalc_state)) {
        }
        benchmark::DoNotOptimize(depth_table[0]);
    }
}
BENCHMARK(rows)->Unit(benchmark::kMillisecond);

// The thread as the show runs it: a 1 ms sleep before each of its 4339 steps.
void thread_with_sleeps(benchmark::State& state) {
    for (auto _ : state) {
        restart_precalc();
        precalc_done = false;
        precalc_thread(nullptr);
    }
}
BENCHMARK(thread_with_sleeps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
