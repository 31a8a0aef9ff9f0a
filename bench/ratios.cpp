// Every frame the performance goals name, against a plain copy of one
// 640×480 16-bit frame, measured side by side in one run: repetitions of
// all of them in random order, then each one's median and minimum and its
// ratio to the copy's (both of processor time, which a busy machine
// disturbs less than the clock). The zoomer's whole frame, its look-up and
// its stretch, the letters as a share of the frame without them, the
// title's colour frame and fire frame with sparks, and the recording's
// colour conversion of one frame.
//
// Each of them runs once for every set of extensions this processor has
// (AVX-512, AVX2, none): its hot loops in the version that a processor
// with only those would run, so that one machine shows the figures of
// all three side by side.
//
//   ratios [--benchmark_repetitions=N] [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "display/display.h"
#include "offline/frame_colours.h"
#include "zoomer/frame.h"
#include "zoomer/render.h"

namespace {

using platform::Extensions;

// The extensions this processor has, the widest first.
std::vector<Extensions> processor_extensions() {
    std::vector<Extensions> all;
#if MORVANE_X86_VERSIONS
    __builtin_cpu_init();  // asked before the program's constructors have run
    if (__builtin_cpu_supports("avx512bw")) all.push_back(Extensions::avx512);
    if (__builtin_cpu_supports("avx2")) all.push_back(Extensions::avx2);
#endif
    all.push_back(Extensions::plain);
    return all;
}

const char* name_of(Extensions e) {
    switch (e) {
        case Extensions::avx512: return "AVX-512";
        case Extensions::avx2: return "AVX2";
        case Extensions::plain: break;
    }
    return "plain";
}

// Runs a benchmark's loop with the hot loops narrowed to the extensions
// its argument names, and puts them back after.
struct Narrowed {
    explicit Narrowed(const benchmark::State& state) {
        platform::use_extensions(static_cast<Extensions>(state.range(0)));
    }
    ~Narrowed() { platform::use_extensions(Extensions::avx512); }
};

// Registers the benchmark once for each set of extensions.
void for_each_extensions(benchmark::internal::Benchmark* b) {
    for (Extensions e : processor_extensions()) b->Arg(static_cast<int>(e));
}

void zoomer_frame_alone(benchmark::State& state) {
    bench::open_zoomer();
    bench::no_letters();
    Narrowed narrowed(state);
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
}
BENCHMARK(zoomer_frame_alone)->Apply(for_each_extensions);

void zoomer_frame_with_letters(benchmark::State& state) {
    bench::open_zoomer();
    bench::busy_letters();
    Narrowed narrowed(state);
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
    bench::no_letters();
}
BENCHMARK(zoomer_frame_with_letters)->Apply(for_each_extensions);

void look_up(benchmark::State& state) {
    bench::open_zoomer();
    Narrowed narrowed(state);
    LockedSurface fractal;
    lock_surface(frakscr, "frak lock", fractal);
    for (auto _ : state) {
        render_version().run(fractal.pixels, fractal.pitch, palette_table, depth_offset, angle_offset);
        benchmark::ClobberMemory();
    }
    frakscr->Unlock(nullptr);
}
BENCHMARK(look_up)->Apply(for_each_extensions);

void stretch(benchmark::State& state) {
    bench::open_zoomer();
    Narrowed narrowed(state);
    RECT screen{0, 0, 640, 480}, fractal{0, 0, 300, 240};
    for (auto _ : state) back_surface->Blt(&screen, frakscr, &fractal, DDBLT_WAIT, nullptr);
}
BENCHMARK(stretch)->Apply(for_each_extensions);

void title_colour_frame(benchmark::State& state) {
    TitleScene& scene = bench::coloured();
    Narrowed narrowed(state);
    for (auto _ : state) {
        colour_step(scene);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(title_colour_frame)->Apply(for_each_extensions);

// A frame that steps the fire, as one frame in three does at 60 frames a second.
void title_fire_frame_with_sparks(benchmark::State& state) {
    TitleScene& scene = bench::burning(spark_phase);
    Narrowed narrowed(state);
    for (auto _ : state) {
        fire_step(scene, spark_phase);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(title_fire_frame_with_sparks)->Apply(for_each_extensions);

// One frame of the zoomer as the recording converts it, for .mp4 and for
// the lossless .mkv (the show's size).
void colour_conversion(benchmark::State& state, bool yuv) {
    bench::open_zoomer();
    zoomer_frame();
    std::vector<uint16_t> frame = virtual_time::screen();
    std::vector<uint8_t> out(640 * 480 * 4);
    uint8_t* planes[3] = {out.data(), out.data() + 640 * 480, out.data() + 640 * 480 * 5 / 4};
    const int strides[3] = {640, 320, 320};
    platform::FrameColours colours(pixel_565);
    Narrowed narrowed(state);
    for (auto _ : state) {
        if (yuv)
            colours.to_yuv420(frame.data(), 640, 480, 1, planes, strides);
        else
            colours.to_rgb(frame.data(), 640, 480, 1, out.data(), 640 * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(colour_conversion, yuv420, true)->Apply(for_each_extensions);
BENCHMARK_CAPTURE(colour_conversion, rgb, false)->Apply(for_each_extensions);

struct Times {
    std::vector<double> cpu_us;
    double median() const {
        std::vector<double> v = cpu_us;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() const { return *std::min_element(cpu_us.begin(), cpu_us.end()); }
};

// The processor's name, as the system reports it.
std::string processor_name() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "an unknown processor";
}

// Collects every repetition and prints the table at the end.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        std::printf("%s: %d processors at %.0f MHz; %s\n", processor_name().c_str(), context.cpu_info.num_cpus,
                    context.cpu_info.cycles_per_second / 1e6, load().c_str());
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) std::printf("%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            std::string key = run.run_name.function_name + "/" + run.run_name.args;
            times_[key].cpu_us.push_back(run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                                         1e6);
            std::fputc('.', stdout);
            std::fflush(stdout);
        }
    }
    void Finalize() override;

private:
    static std::string load() {
        double avg[3] = {};
        if (getloadavg(avg, 3) < 0) return "load unknown";
        char text[64];
        std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f", avg[0], avg[1], avg[2]);
        return text;
    }
    const Times* find(const std::string& function, Extensions e) const {
        auto it = times_.find(function + "/" + std::to_string(static_cast<int>(e)));
        return it == times_.end() ? nullptr : &it->second;
    }
    std::map<std::string, Times> times_;
};

// Per figure and extensions: µs, and the ratio to the copy, each median
// (minimum).
void RatioReporter::Finalize() {
    std::printf("\n%s\n", load().c_str());
    auto copy = times_.find("plain_frame_copy/");
    if (copy == times_.end()) return;
    const std::vector<Extensions> columns = processor_extensions();
    std::printf("%-31s", "median (min)");
    for (Extensions e : columns) std::printf(" | %-27s", name_of(e));
    std::printf(" | goal on AVX2\n%-31s", "");
    // Each cell 27 columns wide; µ and × take two bytes each.
    for (size_t i = 0; i < columns.size(); ++i) std::printf(" | %-15s%-14s", "µs", "× copy");
    std::printf(" |\n");
    const Times& c = copy->second;
    std::printf("%-31s", "plain frame copy");
    for (size_t i = 0; i < columns.size(); ++i) std::printf(" | %5.1f (%5.1f) %-13s", c.median(), c.min(), "1");
    std::printf(" |\n");
    auto row = [&](const char* name, const char* function, const char* goal) {
        std::printf("%-31s", name);
        for (Extensions e : columns) {
            const Times* t = find(function, e);
            if (!t) {
                std::printf(" | %-27s", "");
                continue;
            }
            std::printf(" | %5.1f (%5.1f) %5.2f (%5.2f)", t->median(), t->min(), t->median() / c.median(),
                        t->min() / c.min());
        }
        std::printf(" | %s\n", goal);
    };
    row("zoomer frame", "zoomer_frame_alone", "≤ 4 (3)");
    row("zoomer look-up", "look_up", "≤ 2");
    row("zoomer stretch", "stretch", "");
    row("zoomer frame with letters", "zoomer_frame_with_letters", "");
    row("title colour frame", "title_colour_frame", "≤ 25");
    row("title fire frame with sparks", "title_fire_frame_with_sparks", "≤ 5");
    row("colour conversion, .mp4", "colour_conversion/yuv420", "");
    row("colour conversion, lossless", "colour_conversion/rgb", "");
    std::printf("%-31s", "letters over the frame");
    for (Extensions e : columns) {
        const Times *alone = find("zoomer_frame_alone", e), *letters = find("zoomer_frame_with_letters", e);
        if (alone && letters)
            std::printf(" | %+5.0f%% (%+5.0f%%)%12s", (letters->median() / alone->median() - 1) * 100,
                        (letters->min() / alone->min() - 1) * 100, "");
        else
            std::printf(" | %-27s", "");
    }
    std::printf(" | ≤ +10%%\n");
}

}  // namespace

int main(int argc, char** argv) {
    virtual_time::install();
    // Defaults for a shared machine, which the command line may override.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15", interleave = "--benchmark_enable_random_interleaving=true",
                min_time = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), min_time.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
