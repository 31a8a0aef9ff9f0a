// The title scene's frames in the virtual-time backend: a fire frame (one 50 ms
// fire step and the drawing) and a colour frame (the colour step and the
// drawing), each split into its parts, against a plain copy of one 640×480
// 16-bit frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_display.h"
#include "bench_scenes.h"
#include "display/display.h"
#include "backends/virtual_time/virtual_time.h"
#include "scenes/title.h"
#include "shell/shell.h"

namespace {

using bench::burning;
using bench::coloured;
using bench::title;

void fire_frame(benchmark::State& state) {
    TitleScene& scene = burning(static_cast<TitlePhase>(state.range(0)));
    for (auto _ : state) {
        fire_step(scene, scene.title_phase);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(fire_frame)->ArgName("phase")->DenseRange(fire_phase, spark_phase)->Unit(benchmark::kMicrosecond);

void colour_frame(benchmark::State& state) {
    TitleScene& scene = coloured();
    for (auto _ : state) {
        colour_step(scene);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(colour_frame)->Unit(benchmark::kMicrosecond);

void fire_step_alone(benchmark::State& state) {
    TitleScene& scene = burning(static_cast<TitlePhase>(state.range(0)));
    for (auto _ : state) fire_step(scene, scene.title_phase);
}
BENCHMARK(fire_step_alone)->ArgName("phase")->DenseRange(fire_phase, spark_phase)->Unit(benchmark::kMicrosecond);

// The fire step with sparks in its parts: its feed (7,096 draws of the
// generator and the cells they hit), its spread, and the draws alone.
void fire_step_parts(benchmark::State& state) {
    TitleScene& scene = burning(spark_phase);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: feed_fire(scene.fire_layer, spark_phase); break;
            case 1: spread_pass(scene.fire_layer, 0, 5); break;
            case 2: {
                int sum = 0;
                for (int i = 0; i < 7096; ++i) sum += std::rand();
                benchmark::DoNotOptimize(sum);
                break;
            }
        }
    }
}
BENCHMARK(fire_step_parts)->ArgName("feed_spread_draws")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void colour_step_alone(benchmark::State& state) {
    TitleScene& scene = coloured();
    for (auto _ : state) colour_step(scene);
}
BENCHMARK(colour_step_alone)->Unit(benchmark::kMicrosecond);

// The colour step's parts: its feed (41,640 draws of the generator and the
// cells they hit), its three spreads, and the draws alone.
void colour_step_parts(benchmark::State& state) {
    TitleScene& scene = coloured();
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: feed_colours(scene); break;
            case 1:
                spread_pass(scene.red_layer, 0, 2);
                spread_pass(scene.green_layer, 1, 2);
                spread_pass(scene.blue_layer, -1, 2);
                break;
            case 2: {
                int sum = 0;
                for (int i = 0; i < 41640; ++i) sum += std::rand();
                benchmark::DoNotOptimize(sum);
                break;
            }
        }
    }
}
BENCHMARK(colour_step_parts)->ArgName("feed_spreads_draws")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Each version of the spread pass, over the three colour layers.
void spread(benchmark::State& state) {
    TitleScene& scene = coloured();
    const SpreadVersion& version = spread_versions()[state.range(0)];
    state.SetLabel(version.name);
    for (auto _ : state) {
        version.run(scene.red_layer, 0, 2);
        version.run(scene.green_layer, 1, 2);
        version.run(scene.blue_layer, -1, 2);
    }
}
BENCHMARK(spread)->DenseRange(0, int(spread_versions().size()) - 1)->Unit(benchmark::kMicrosecond);

void draw_alone(benchmark::State& state) {
    TitleScene& scene = state.range(0) == colour_phase ? coloured() : burning(fire_phase);
    for (auto _ : state)
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
}
BENCHMARK(draw_alone)->ArgName("phase")->Arg(fire_phase)->Arg(colour_phase)->Unit(benchmark::kMicrosecond);

// The display device's share of the drawing, one call at a time.
void device_work(benchmark::State& state) {
    title();
    RECT screen{0, 0, 640, 480}, tunnel{0, 0, dreh_width, dreh_height};
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: back_surface->Blt(&screen, dreh, &tunnel, DDBLT_WAIT, nullptr); break;
            case 1:
                back_surface->BltFast(logo_left, logo_top, logo, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
                break;
            case 2: front_surface->Flip(nullptr, DDFLIP_WAIT); break;
        }
    }
}
BENCHMARK(device_work)->ArgName("stretch_logo_flip")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
