#include "offline/offline_run.h"

#include <windows.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "standin/backend.h"
#include "standin/calendar.h"
#include "standin/frame_pacing.h"
#include "backends/virtual_time/virtual_time.h"
#include "kit/song_length.h"
#include "offline/png.h"
#include "offline/recorder.h"

namespace platform {

namespace {

constexpr int64_t counts_per_second = platform::counts_per_second;
constexpr int frame_rate = Recorder::frame_rate;
constexpr int64_t no_end = INT64_MAX;
constexpr double progress_interval_seconds = 0.25;
constexpr int bar_width = 24;

using Clock = std::chrono::steady_clock;

// Ctrl-C or SIGTERM ends a run early, as closing the window ends the show,
// and the video keeps what was recorded; a second one ends the process. The
// exit status then tells the signal as a shell does: 128 + its number.
std::atomic<int> interrupting_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

extern "C" void interrupt(int signal) { interrupting_signal = signal; }

struct SignalHandlers {
    struct sigaction before_int {
    }, before_term{}, before_file_size{};
    SignalHandlers() {
        interrupting_signal = 0;
        struct sigaction once {};
        once.sa_handler = interrupt;
        once.sa_flags = SA_RESETHAND;
        sigemptyset(&once.sa_mask);
        sigaction(SIGINT, &once, &before_int);
        sigaction(SIGTERM, &once, &before_term);
        // A file that grows past the size limit (ulimit -f) fails its write
        // as a full disk does, rather than ending the process.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &before_file_size);
    }
    ~SignalHandlers() {
        sigaction(SIGINT, &before_int, nullptr);
        sigaction(SIGTERM, &before_term, nullptr);
        sigaction(SIGXFSZ, &before_file_size, nullptr);
    }
};

constexpr int shell_status_after_signal = 128;

// Opens `path` for writing as saving it would, but leaves it as it was: a
// file made for the look is removed again. `existed` tells whether there was
// one before. Something other than a file or a folder (a pipe, a device) is
// left for the writing to try.
bool can_write(const std::string& path, bool& existed, std::string& error) {
    struct stat status {};
    existed = stat(path.c_str(), &status) == 0;
    if (existed && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return true;
    int file = open(path.c_str(), existed ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (file < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(file);
    if (!existed) unlink(path.c_str());
    return true;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Frame k of the video is the display's refresh k.
int64_t last_frame_by(int64_t counts) { return platform::last_refresh_by(counts); }

std::string minutes(double seconds) {
    char text[32];
    long long tenths = std::llround(seconds * 10);
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths % 600 / 10, tenths % 10);
    return text;
}

std::string scene_now() {
    auto texts = virtual_time::debug_texts();
    if (texts.empty()) return "start";
    std::string name = texts.back().text;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

class Capture : public virtual_time::Observer {
public:
    Capture(const OfflineRun& run, Recorder* recorder) : run_(run), recorder_(recorder), started_(Clock::now()) {
        first_frame_ = static_cast<int64_t>(std::ceil(run.from_seconds * frame_rate));
        end_frame_ = run.until_seconds < 0 ? no_end : static_cast<int64_t>(std::ceil(run.until_seconds * frame_rate));
        // The range ends with the show at the latest, and the show with its song.
        double song = song_length_ms() / 1000.0;
        double end = run.until_seconds < 0 ? song : song > 0 ? std::min(song, run.until_seconds) : run.until_seconds;
        total_ = end - run.from_seconds;
        next_sound_ = first_frame_ * Recorder::sound_per_frame;
        for (const Shot& shot : run.shots)
            shots_.push_back({std::llround(shot.seconds * counts_per_second), shot.path, false});
        tty_ = isatty(STDERR_FILENO);
    }

    // The screen before the show does anything: the moment 0.
    void start() { show(-1, 0); }

    // From the next refresh on, the screen shows this frame.
    void presented(const Frame& frame, bool changed) override {
        screen_is565_ = frame.is565;
        if (!changed) return;
        unrecorded_change_ = true;
        for (int y = 0; y < std::min(frame.height, Recorder::height); ++y)
            std::copy_n(frame.row(y), std::min(frame.width, Recorder::width), screen_.begin() + y * Recorder::width);
    }

    void clock_moved(int64_t from, int64_t to) override { show(from, to); }

    void sound(const int16_t* frames, int count, int64_t position) override {
        if (!recorder_) return;
        int64_t end = end_frame_ == no_end ? INT64_MAX : end_frame_ * Recorder::sound_per_frame;
        int64_t first = std::max(position, next_sound_), last = std::min(position + count, end);
        if (first >= last) return;
        if (first > next_sound_) {
            std::vector<int16_t> silence(size_t(first - next_sound_) * 2, 0);
            recorder_->sound(silence.data(), static_cast<int>(first - next_sound_));
        }
        recorder_->sound(frames + (first - position) * 2, static_cast<int>(last - first));
        next_sound_ = last;
    }

    // Ended early, by a signal or a failed write, rather than by the show.
    bool stopped() const { return stopped_; }

    // Pictures the show never reached, and files that could not be written.
    bool report_shots() const {
        bool all = true;
        for (const auto& shot : shots_) {
            if (shot.taken) continue;
            std::fprintf(stderr, "morvane: the show ended at %.2f s, before the moment %.2f s of %s\n",
                         virtual_time::now_ms() / 1000.0, shot.at / double(counts_per_second), shot.path.c_str());
            all = false;
        }
        return all && shots_written_;
    }

    void finish_progress() {
        if (!run_.progress) return;
        print_progress(true);
        if (tty_) std::fputc('\n', stderr);
    }

private:
    struct PendingShot {
        int64_t at;
        std::string path;
        bool taken;
    };

    // What the screen shows now, it shows at every moment in (from, to].
    void show(int64_t from, int64_t to) {
        int64_t first = std::max(from < 0 ? 0 : last_frame_by(from) + 1, first_frame_);
        int64_t last = std::min(last_frame_by(to), end_frame_ - 1);
        bool shot_due = std::any_of(shots_.begin(), shots_.end(),
                                    [&](const auto& s) { return !s.taken && s.at > from && s.at <= to; });
        bool frames_due = recorder_ && first <= last;
        if (frames_due || shot_due) {
            for (int64_t k = first; frames_due && k <= last; ++k) {
                recorder_->picture(screen_.data(), screen_is565_, unrecorded_change_);
                unrecorded_change_ = false;
            }
            for (auto& shot : shots_)
                if (!shot.taken && shot.at > from && shot.at <= to) {
                    shot.taken = true;
                    errno = 0;
                    if (!write_png(shot.path, screen_.data(), Recorder::width, Recorder::height, screen_is565_)) {
                        std::fprintf(stderr, "morvane: cannot write %s: %s\n", shot.path.c_str(),
                                     errno ? std::strerror(errno) : "the picture could not be made");
                        shots_written_ = false;
                    }
                }
        }
        if (run_.progress) print_progress(false);
        if (!stopped_ && (interrupting_signal != 0 || (recorder_ && recorder_->failed()))) {
            stopped_ = true;
            end_frame_ = std::min(end_frame_, last_frame_by(to) + 1);
            if (interrupting_signal != 0)
                std::fprintf(stderr, "\nmorvane: interrupted: the run ends at %s\n",
                             minutes(to / double(counts_per_second)).c_str());
        }
        // Nothing more to see: end the show as its window's close would, once
        // there is a window.
        HWND window = platform::current_window();
        if (!closed_ && window && (stopped_ || everything_taken(to))) {
            closed_ = true;
            platform::post_message(window, WM_CLOSE, 0, 0);
        }
    }

    bool everything_taken(int64_t now) const {
        // The last frame lasts until the end: its sound is played by then.
        bool recorded = !recorder_ || (end_frame_ != no_end && last_frame_by(now) >= end_frame_);
        bool shots = std::all_of(shots_.begin(), shots_.end(), [](const auto& s) { return s.taken; });
        return recorded && shots && (recorder_ || !shots_.empty());
    }

    void print_progress(bool final) {
        double real = since(started_);
        std::string scene = scene_now();
        bool scene_changed = scene != last_scene_;
        if (!final && (tty_ ? real - last_print_ < progress_interval_seconds : !scene_changed)) return;
        last_print_ = real;
        last_scene_ = scene;
        // Where the recording is, in the range; the range's end is known for
        // sure once the show has ended by itself.
        double now = virtual_time::now_ms() / 1000.0;
        if (end_frame_ != no_end) now = std::min(now, end_frame_ / double(frame_rate));
        double shown = std::clamp(now - run_.from_seconds, 0.0, total_ > 0 ? total_ : now);
        double total = final && !stopped_ ? shown : total_;
        double speed = real > 0 ? shown / real : 0;
        int filled = total > 0 ? static_cast<int>(std::min(1.0, shown / total) * bar_width) : 0;
        std::string bar = std::string(filled, '#') + std::string(bar_width - filled, '.');
        std::string length = total > 0 || final ? minutes(total) : "?";
        std::fprintf(stderr, "%s%s [%s] %s / %s  %-14s %5.1fx real time%s", tty_ ? "\r" : "",
                     recorder_ ? "recording" : "running", bar.c_str(), minutes(shown).c_str(), length.c_str(),
                     scene.c_str(), speed, tty_ ? "" : "\n");
        std::fflush(stderr);
    }

    const OfflineRun& run_;
    Recorder* recorder_;
    // What the screen shows: black before the first flip.
    std::vector<uint16_t> screen_ = std::vector<uint16_t>(Recorder::width * Recorder::height);
    bool screen_is565_ = true;
    bool unrecorded_change_ = false;  // a new frame was presented since the recorder's last picture
    Clock::time_point started_;
    int64_t first_frame_ = 0;
    int64_t end_frame_ = no_end;
    int64_t next_sound_ = 0;
    std::vector<PendingShot> shots_;
    double total_ = 0;  // the range's length, as far as it is known before the show
    bool shots_written_ = true;
    bool stopped_ = false;
    bool closed_ = false;
    bool tty_ = false;
    double last_print_ = -1;
    std::string last_scene_;
};

bool report_boxes() {
    for (const auto& box : virtual_time::message_boxes())
        std::fprintf(stderr, "morvane: the show stopped with a message: [%s] %s\n", box.caption.c_str(),
                     box.text.c_str());
    return virtual_time::message_boxes().empty();
}

// Every file the run will write can be written, or the run does not start.
bool outputs_writable(const OfflineRun& run, bool& video_existed) {
    std::string error;
    bool existed = false;
    bool ok = run.video.empty() || can_write(run.video, video_existed, error);
    for (size_t i = 0; ok && i < run.shots.size(); ++i) ok = can_write(run.shots[i].path, existed, error);
    if (!ok) std::fprintf(stderr, "morvane: %s\n", error.c_str());
    return ok;
}

// Removes a video that holds nothing, when it is a file: a device, or a link
// to one, stays.
void remove_video(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
        std::filesystem::remove(path, ignored);
}

}  // namespace

int64_t song_length_ms() {
    static constexpr char xm_signature[] = "Extended Module: ";
    constexpr size_t signature_length = sizeof xm_signature - 1;
    for (const auto* r = embedded_resources; r->id != 0; ++r) {
        const EmbeddedResource* found = resource_override(r->id, r->type);
        if (!found) found = r;
        size_t size = static_cast<size_t>(found->end - found->begin);
        if (found->begin && size >= signature_length && std::memcmp(found->begin, xm_signature, signature_length) == 0)
            return modplayer::song_length_ms(found->begin, size);
    }
    return 0;
}

int run_offline(const OfflineRun& run, OfflineReport* report) {
    auto started = Clock::now();
    bool video_existed = false;
    if (!outputs_writable(run, video_existed)) return 1;
    Recorder recorder;
    if (!run.video.empty()) {
        std::string error;
        if (!recorder.open(run.video, run.scale, error)) {
            if (!video_existed) remove_video(run.video);
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            return 1;
        }
    }
    if (run.seed) seed_calendar(*run.seed);
    SignalHandlers signals;
    virtual_time::run_background_in_step(true);
    Capture capture(run, run.video.empty() ? nullptr : &recorder);
    virtual_time::observe(&capture);
    capture.start();
    int shown = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
    virtual_time::observe(nullptr);
    virtual_time::run_background_in_step(false);
    capture.finish_progress();

    bool ok = report_boxes() && shown == 0;
    ok = capture.report_shots() && ok;
    if (!run.video.empty()) {
        std::string error;
        if (!recorder.finish(error)) {
            std::fprintf(stderr, "morvane: %s: %s\n", run.video.c_str(), error.c_str());
            ok = false;
        }
    }
    // The show ended before the range began: only a run tells exactly when.
    bool nothing_in_range = ok && !capture.stopped() && !run.video.empty() && recorder.pictures() == 0;
    if (nothing_in_range) {
        remove_video(run.video);
        std::fprintf(stderr, "morvane: --from %g: the show ended at %.1f seconds, before it (see morvane --help)\n",
                     run.from_seconds, virtual_time::now_ms() / 1000.0);
    }
    if (ok && !nothing_in_range && run.progress && !run.video.empty()) {
        std::error_code error;
        auto bytes = std::filesystem::file_size(run.video, error);
        std::fprintf(stderr, "morvane: recorded %s: %s of video, %.1f MB, in %.1f s\n", run.video.c_str(),
                     minutes(recorder.pictures() / double(frame_rate)).c_str(), error ? 0.0 : bytes / 1e6,
                     since(started));
    }
    if (report) {
        report->frames = recorder.pictures();
        report->show_seconds = virtual_time::now_ms() / 1000.0;
        report->real_seconds = since(started);
        report->encoding_seconds = recorder.encoding_seconds();
        report->converting_seconds = recorder.converting_seconds();
    }
    if (interrupting_signal != 0) return shell_status_after_signal + interrupting_signal;
    if (nothing_in_range) return 2;
    return ok ? 0 : 1;
}

}  // namespace platform
