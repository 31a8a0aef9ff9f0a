// Every frame the performance goals name, against a plain copy of one
// 640×480 16-bit frame, measured side by side in one run: repetitions of
// all of them in random order, then each one's median and minimum and its
// ratio to the copy's (both of processor time, which a busy machine
// disturbs less than the clock). The zoomer's whole frame, its look-up and
// its stretch, the letters as a share of the frame without them, and the
// title's colour frame and fire frame with sparks.
//
//   ratios [--benchmark_repetitions=N] [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_scenes.h"
#include "display/display.h"
#include "zoomer/frame.h"
#include "zoomer/render.h"

namespace {

void zoomer_frame_alone(benchmark::State& state) {
    bench::open_zoomer();
    bench::no_letters();
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
}
BENCHMARK(zoomer_frame_alone);

void zoomer_frame_with_letters(benchmark::State& state) {
    bench::open_zoomer();
    bench::busy_letters();
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
    bench::no_letters();
}
BENCHMARK(zoomer_frame_with_letters);

void look_up(benchmark::State& state) {
    bench::open_zoomer();
    LockedSurface fractal;
    lock_surface(frakscr, "frak lock", fractal);
    for (auto _ : state) {
        render_version().run(fractal.pixels, fractal.pitch, palette_table, depth_offset, angle_offset);
        benchmark::ClobberMemory();
    }
    frakscr->Unlock(nullptr);
}
BENCHMARK(look_up);

void stretch(benchmark::State& state) {
    bench::open_zoomer();
    RECT screen{0, 0, 640, 480}, fractal{0, 0, 300, 240};
    for (auto _ : state) back_surface->Blt(&screen, frakscr, &fractal, DDBLT_WAIT, nullptr);
}
BENCHMARK(stretch);

void title_colour_frame(benchmark::State& state) {
    TitleScene& scene = bench::coloured();
    for (auto _ : state) {
        colour_step(scene);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(title_colour_frame);

// A frame that steps the fire, as one frame in three does at 60 frames a second.
void title_fire_frame_with_sparks(benchmark::State& state) {
    TitleScene& scene = bench::burning(spark_phase);
    for (auto _ : state) {
        fire_step(scene, spark_phase);
        if (draw_title_frame(scene)) state.SkipWithError("frame failed");
    }
}
BENCHMARK(title_fire_frame_with_sparks);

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

// Collects every repetition and prints the table at the end.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        std::printf("%d processors at %.0f MHz; %s\n", context.cpu_info.num_cpus,
                    context.cpu_info.cycles_per_second / 1e6, load().c_str());
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) std::printf("%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            times_[run.run_name.function_name].cpu_us.push_back(run.GetAdjustedCPUTime() /
                                                                benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6);
            std::fputc('.', stdout);
            std::fflush(stdout);
        }
    }
    void Finalize() override {
        std::printf("\n%s\n", load().c_str());
        if (!times_.count("plain_frame_copy")) return;
        const Times& copy = times_.at("plain_frame_copy");
        std::printf("%-30s %10s %10s %14s %11s   %s\n", "", "median µs", "min µs", "median × copy", "min × copy",
                    "goal");
        auto row = [&](const char* name, const char* key, const char* goal) {
            if (!times_.count(key)) return;
            const Times& t = times_.at(key);
            std::printf("%-30s %10.1f %10.1f %14.2f %11.2f   %s\n", name, t.median(), t.min(),
                        t.median() / copy.median(), t.min() / copy.min(), goal);
        };
        row("plain frame copy", "plain_frame_copy", "");
        row("zoomer frame", "zoomer_frame_alone", "≤ 3 × copy");
        row("zoomer look-up", "look_up", "≤ 1.5 × copy");
        row("zoomer stretch", "stretch", "");
        row("zoomer frame with letters", "zoomer_frame_with_letters", "");
        row("title colour frame", "title_colour_frame", "≤ 25 × copy");
        row("title fire frame with sparks", "title_fire_frame_with_sparks", "≤ 5 × copy");
        if (!times_.count("zoomer_frame_alone") || !times_.count("zoomer_frame_with_letters")) return;
        const Times& alone = times_.at("zoomer_frame_alone");
        const Times& letters = times_.at("zoomer_frame_with_letters");
        std::printf("%-30s %+9.1f%% %+9.1f%% %26s   ≤ +10%%\n", "letters over the frame",
                    (letters.median() / alone.median() - 1) * 100, (letters.min() / alone.min() - 1) * 100, "");
    }

private:
    static std::string load() {
        double avg[3] = {};
        if (getloadavg(avg, 3) < 0) return "load unknown";
        char text[64];
        std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f", avg[0], avg[1], avg[2]);
        return text;
    }
    std::map<std::string, Times> times_;
};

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
