// The zoomer's frame and the title's colour frame as the page draws them,
// with the plain frame copy beside them, for bench/web.sh: built natively
// and as WebAssembly, and run by it side by side, each in turn. Natively
// every frame is measured twice, with the fastest versions of the hot loops
// that this processor runs and with the plain ones, which are all that
// WebAssembly has (base/processor_versions.h). On the clock, not in
// processor time, which node does not measure for WebAssembly.
//
//   web_frames [--benchmark_repetitions=N] [--benchmark_format=json] ...
#include <benchmark/benchmark.h>

#include "backends/virtual_time/virtual_time.h"
#include "bench_scenes.h"
#include "standin/keyed_blend.h"
#include "standin/stretch.h"
#include "zoomer/frame.h"
#include "zoomer/render.h"

namespace {

enum Versions { fastest, plain };

// Every hot loop of the frames in the version `chosen`.
void use_versions(int chosen) {
    auto pick = [chosen](const auto& versions) -> const auto& {
        return chosen == plain ? versions.back() : versions.front();
    };
    use_render_version(pick(render_versions()));
    platform::use_stretch_version(pick(platform::stretch_versions()));
    platform::use_keyed_blend_version(pick(platform::keyed_blend_versions()));
}

// The zoomer alone, and with two busy pages of letters over it.
void zoomer_frame(benchmark::State& state) {
    bench::open_zoomer();
    if (state.range(1))
        bench::busy_letters();
    else
        bench::no_letters();
    use_versions(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (::zoomer_frame()) state.SkipWithError("frame failed");
    use_versions(fastest);
    bench::no_letters();
}
BENCHMARK(zoomer_frame)
    ->ArgNames({"plain", "letters"})
    ->ArgsProduct({{fastest, plain}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void title_colour_frame(benchmark::State& state) {
    TitleScene& scene = bench::coloured();
    use_versions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        colour_step(scene);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
    use_versions(fastest);
}
BENCHMARK(title_colour_frame)->ArgName("plain")->Arg(fastest)->Arg(plain)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    virtual_time::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
