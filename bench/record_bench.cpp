// The whole show recorded offline, as `morvane --record` does it: how many
// times faster than it plays, and where the processor time goes: the show's
// own frames (the show alone in virtual time, without a recording, beside
// it), converting the pictures for the encoder, and the encoder with the
// file's writing (the rest). Last the encoder alone on the same pictures and
// sound, read back from the lossless recording and handed to the recorder as
// fast as it takes them: the floor of a recording on this machine. (The
// pictures wait in a file under /tmp meanwhile, about 8 GB of them.)
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fresh_program.h"
#include "offline/decoded.h"
#include "offline/offline_run.h"
#include "offline/recorder.h"
#include "zoomer/precalc.h"

namespace {

double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double clock_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

std::string temporary(const char* what) { return "/tmp/morvane-bench-" + std::to_string(getpid()) + what; }

// A run of the whole show, from the program's fresh state with the fractal
// to be sampled again, into `video` (none when empty).
struct Run {
    platform::OfflineReport report;
    double processor_seconds = 0;
};

Run run_show(const std::string& video) {
    test::reset_program();
    restart_precalc();
    platform::OfflineRun how;
    how.video = video;
    how.seed = 1;
    Run run;
    double start = process_seconds();
    platform::run_offline(how, &run.report);
    run.processor_seconds = process_seconds() - start;
    return run;
}

// The show alone, run once for the shares of every recording.
const Run& show_alone() {
    static const Run run = run_show("");
    return run;
}

void whole_show(benchmark::State& state, const char* extension) {
    std::string video = temporary(extension);
    Run run;
    for (auto _ : state) run = run_show(video);
    const platform::OfflineReport& r = run.report;
    state.counters["x_real_time"] = r.show_seconds / r.real_seconds;
    state.counters["real_s"] = r.real_seconds;
    state.counters["cpu_s"] = run.processor_seconds;
    double show = show_alone().processor_seconds;
    state.counters["show_share"] = show / run.processor_seconds;
    state.counters["converting_share"] = r.converting_seconds / run.processor_seconds;
    state.counters["encoder_share"] = (run.processor_seconds - show - r.converting_seconds) / run.processor_seconds;
    // How much of the run the recorder's thread was busy handing the encoder
    // its pictures and sound and writing what came back: near 1, that one
    // thread is what the recording waits for.
    state.counters["encoder_thread_busy"] = r.encoding_seconds / r.real_seconds;
    state.counters["MB"] = std::filesystem::file_size(video) / 1e6;
    std::filesystem::remove(video);
}

void without_recording(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(show_alone());
    const Run& run = show_alone();
    state.counters["x_real_time"] = run.report.show_seconds / run.report.real_seconds;
    state.counters["real_s"] = run.report.real_seconds;
    state.counters["cpu_s"] = run.processor_seconds;
}

// The lossless recording's pictures as the show's 5-6-5 pixels (the widening
// is undone exactly), those that differ from the one before in a file of
// their own, and its sound.
struct Pictures {
    std::string path = temporary("-pictures.raw");
    std::vector<bool> changed;
    std::vector<int16_t> sound;
    ~Pictures() { std::filesystem::remove(path); }
};

bool read_back(const std::string& lossless, Pictures& out) {
    constexpr int pixels = platform::Recorder::width * platform::Recorder::height;
    FILE* file = std::fopen(out.path.c_str(), "wb");
    if (!file) return false;
    std::vector<uint16_t> last, now(pixels);
    test::Decoded decoded = test::decode(lossless, [&](std::vector<uint8_t>&& rgb) {
        for (int i = 0; i < pixels; ++i)
            now[i] = static_cast<uint16_t>(rgb[3 * i] >> 3 << 11 | rgb[3 * i + 1] >> 2 << 5 | rgb[3 * i + 2] >> 3);
        out.changed.push_back(now != last);
        if (out.changed.back()) std::fwrite(now.data(), sizeof now[0], now.size(), file);
        last.swap(now);
        now.resize(pixels);
    });
    out.sound = std::move(decoded.sound);
    return std::fclose(file) == 0 && decoded.opened;
}

void encoder_alone(benchmark::State& state) {
    using platform::Recorder;
    std::string lossless = temporary("-source.mkv"), video = temporary("-alone.mp4");
    run_show(lossless);
    Pictures pictures;
    if (!read_back(lossless, pictures)) return state.SkipWithError("cannot read the lossless recording back");
    std::filesystem::remove(lossless);
    size_t bytes = std::filesystem::file_size(pictures.path);
    FILE* file = std::fopen(pictures.path.c_str(), "rb");
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file), 0);
    std::fclose(file);
    if (mapped == MAP_FAILED) return state.SkipWithError("cannot map the pictures");
    double real = 0, processor = 0;
    std::string error;
    for (auto _ : state) {
        double start = clock_seconds(), start_processor = process_seconds();
        Recorder recorder;
        if (!recorder.open(video, 1, error)) return state.SkipWithError(error.c_str());
        const auto* picture = static_cast<const uint16_t*>(mapped) - Recorder::width * Recorder::height;
        for (size_t k = 0; k < pictures.changed.size(); ++k) {
            if (pictures.changed[k]) picture += Recorder::width * Recorder::height;
            recorder.picture(picture, true, pictures.changed[k]);
            size_t sound = k * Recorder::sound_per_frame * 2;
            if (sound < pictures.sound.size())
                recorder.sound(pictures.sound.data() + sound,
                               static_cast<int>(
                                   std::min<size_t>(Recorder::sound_per_frame * 2, pictures.sound.size() - sound) / 2));
        }
        if (!recorder.finish(error)) return state.SkipWithError(error.c_str());
        real = clock_seconds() - start;
        processor = process_seconds() - start_processor;
    }
    munmap(mapped, bytes);
    double shown = pictures.changed.size() / double(Recorder::frame_rate);
    state.counters["x_real_time"] = shown / real;
    state.counters["real_s"] = real;
    state.counters["cpu_s"] = processor;
    state.counters["pictures_changed"] = std::count(pictures.changed.begin(), pictures.changed.end(), true);
    state.counters["MB"] = std::filesystem::file_size(video) / 1e6;
    std::filesystem::remove(video);
}

BENCHMARK_CAPTURE(whole_show, mp4, ".mp4")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(whole_show, lossless_mkv, ".mkv")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(without_recording)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(encoder_alone)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
