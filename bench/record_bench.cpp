// The whole show recorded offline, as `morvane --record` does it: how many
// times faster than it plays, and the share of that time spent converting,
// encoding and writing the video. Beside it the show alone in virtual time,
// without a recording, for what the scenes themselves cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "fresh_program.h"
#include "display/display.h"
#include "display/errors.h"
#include "letters/letter_display.h"
#include "backends/virtual_time/virtual_time.h"
#include "offline/offline_run.h"
#include "shell/shell.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"

namespace {

// The program as a fresh process has it, the fractal to be sampled again.
void fresh_program() {
    test::reset_program();
    restart_precalc();
}

void whole_show(benchmark::State& state, const char* extension) {
    std::string video = extension[0] ? "/tmp/morvane-bench-" + std::to_string(getpid()) + extension : "";
    platform::OfflineReport report;
    for (auto _ : state) {
        fresh_program();
        platform::OfflineRun how;
        how.video = video;
        how.seed = 1;
        if (video.empty()) how.shots.push_back({1e6, "/dev/null/unreached.png"});  // runs to the end
        platform::run_offline(how, &report);
    }
    state.counters["x_real_time"] = report.show_seconds / report.real_seconds;
    state.counters["show_s"] = report.show_seconds;
    state.counters["real_s"] = report.real_seconds;
    state.counters["encoding_share"] = report.encoding_seconds / report.real_seconds;
    if (!video.empty()) {
        state.counters["MB"] = std::filesystem::file_size(video) / 1e6;
        std::filesystem::remove(video);
    }
}

BENCHMARK_CAPTURE(whole_show, mp4, ".mp4")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(whole_show, lossless_mkv, ".mkv")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(whole_show, without_recording, "")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
