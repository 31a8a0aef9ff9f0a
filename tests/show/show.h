// The whole program run from its first frame to its exit on the virtual-time
// platform, in virtual time, as a viewer meets it: WinMain with the program's
// resources, a song, scripted keys, failures and lost surfaces, and what is
// left at the end.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "music/xm_fixture.h"
#include "standin/calendar.h"
#include "scenes/title.h"
#include "support.h"
#include "zoomer/precalc.h"

namespace show {

// The calendar's second at start-up, which seeds the program's generator:
// every run of a test is the same run.
constexpr int64_t seed_seconds = 1'000'000'000;
constexpr int64_t counts_per_ms = virtual_time::counts_per_second / 1000;

enum class Song {
    soundtrack,  // the program's own module: the show as it is
    paced,       // a small module whose orders come sooner (paced_song)
};

// Orders of 25 ms rows: four of 4 s (the drop-in unrolls and then waits for
// the fifth), two of 1 s (the title's fire) and short ones of 250 ms after
// (the title's colours from the seventh, the zoomer from the eleventh to the
// end of the 32nd). The whole show then lasts under a minute, of which the
// ending takes half.
constexpr int paced_row_ms = 25;
inline std::vector<unsigned char> paced_song() {
    const int pattern_rows[] = {160, 40, 10};
    std::vector<int> orders(36, 2);
    for (int i = 0; i < 6; ++i) orders[i] = i < 4 ? 0 : 1;
    fixture::Bytes out;
    out.text("Extended Module: ", 17);
    out.text("paced", 20);
    out.u8(0x1A);
    out.text("morvane tests", 20);
    out.u16(0x0104);
    out.u32(fixture::xm_header_size);
    out.u16(static_cast<int>(orders.size()));
    out.u16(0);  // restart
    out.u16(fixture::xm_channels);
    out.u16(static_cast<int>(std::size(pattern_rows)));
    out.u16(1);    // instruments
    out.u16(1);    // linear frequency table
    out.u16(1);    // speed: a row is one tick,
    out.u16(100);  // of 2.5 / 100 s
    for (int i = 0; i < 256; ++i) out.u8(i < static_cast<int>(orders.size()) ? orders[i] : 0);
    for (int p = 0; p < static_cast<int>(std::size(pattern_rows)); ++p) {
        auto cells = fixture::xm_pattern_data(p, pattern_rows[p]);
        out.u32(9);
        out.u8(0);
        out.u16(pattern_rows[p]);
        out.u16(static_cast<int>(cells.size()));
        out.append(cells);
    }
    fixture::xm_instrument(out);
    return out.take();
}

// Something done when the virtual clock passes a moment: a picture taken,
// the surfaces lost.
struct Moment {
    int64_t at_ms;
    std::function<void()> act;
};

struct Outcome {
    int status = -1;
    int64_t end_ms = 0;  // the virtual clock when WinMain returned
    std::vector<virtual_time::DebugText> scenes;
    std::vector<test::Box> boxes;
    virtual_time::LiveObjects live{};
    virtual_time::LiveObjects peak{};  // the most of each kind at any moment of the run
    bool sound_open = true;
    bool aborted = false;
    bool window_closed = false;
    bool overran = false;       // still going at its limit, and ended as by a close
    int64_t first_box_ms = -1;  // the clock's first move after the first box

    bool shown(const std::string& scene) const {
        for (const auto& s : scenes)
            if (s.text == scene + "\n") return true;
        return false;
    }
};

inline std::ostream& operator<<(std::ostream& out, const virtual_time::LiveObjects& l) {
    return out << "windows " << l.windows << ", threads " << l.threads << ", DirectDraw objects " << l.ddraw_objects
               << ", surfaces " << l.surfaces << ", songs " << l.songs << ", sound devices " << l.sound_devices;
}

inline std::string timeline(const Outcome& o) {
    std::string text;
    for (const auto& s : o.scenes) text += "  " + std::to_string(s.at_ms) + " ms " + s.text;
    for (const auto& b : o.boxes) text += "  [" + b.caption + "] " + b.text + "\n";
    return text + "  exit " + std::to_string(o.status) + " at " + std::to_string(o.end_ms) + " ms\n";
}

struct Watching {
    std::vector<Moment> moments;
    std::function<void(int64_t ms)> every_move;  // with the clock's new time
    // Every frame a flip presents, with the clock's time of the flip.
    std::function<void(int64_t ms, const platform::Frame& frame)> every_frame;
    // The sound the device takes: `count` frames, the first of them the
    // `position`th counted from the clock's 0.
    std::function<void(const int16_t* frames, int count, int64_t position)> every_sound;
    int64_t limit_ms = 600'000;
};

// What the clock passes: moments are acted on once the clock reaches them,
// and a run still going at its limit is ended as its window's close would
// end it. One that ignores that close as well is hung: the process ends.
class Watch : public virtual_time::Observer {
public:
    explicit Watch(Watching watching)
        : moments_(std::move(watching.moments)),
          every_move_(std::move(watching.every_move)),
          every_frame_(std::move(watching.every_frame)),
          every_sound_(std::move(watching.every_sound)),
          limit_(watching.limit_ms * counts_per_ms) {}

    void presented(const platform::Frame& frame, bool) override {
        if (every_frame_) every_frame_(virtual_time::now_ms(), frame);
    }

    void sound(const int16_t* frames, int count, int64_t position) override {
        if (every_sound_) every_sound_(frames, count, position);
    }

    void clock_moved(int64_t from, int64_t to) override {
        if (every_move_) every_move_(to / counts_per_ms);
        virtual_time::LiveObjects now = virtual_time::live_objects();
        for (auto field : {&virtual_time::LiveObjects::windows, &virtual_time::LiveObjects::threads,
                           &virtual_time::LiveObjects::ddraw_objects, &virtual_time::LiveObjects::surfaces,
                           &virtual_time::LiveObjects::songs, &virtual_time::LiveObjects::sound_devices})
            peak_.*field = std::max(peak_.*field, now.*field);
        if (first_box_ms_ < 0 && !virtual_time::message_boxes().empty()) first_box_ms_ = to / counts_per_ms;
        for (auto& m : moments_)
            if (m.act && m.at_ms * counts_per_ms > from && m.at_ms * counts_per_ms <= to)
                std::exchange(m.act, nullptr)();
        if (to <= limit_) return;
        if (!overran_) {
            overran_ = true;
            if (HWND window = platform::current_window()) platform::post_message(window, WM_CLOSE, 0, 0);
        }
        if (to > limit_ + 60 * virtual_time::counts_per_second) {
            std::fprintf(stderr, "the show is still running a minute after its window was closed\n");
            std::abort();
        }
    }
    bool overran() const { return overran_; }
    int64_t first_box_ms() const { return first_box_ms_; }
    const virtual_time::LiveObjects& peak() const { return peak_; }

private:
    std::vector<Moment> moments_;
    std::function<void(int64_t)> every_move_;
    std::function<void(int64_t, const platform::Frame&)> every_frame_;
    std::function<void(const int16_t*, int, int64_t)> every_sound_;
    int64_t limit_;
    bool overran_ = false;
    int64_t first_box_ms_ = -1;
    virtual_time::LiveObjects peak_{};
};

// Everything as a fresh process has it, the song and the precomputation
// chosen: the fractal is either sampled for real, or taken as done at once.
// Either way the precomputation's thread runs in step with the virtual
// clock, so a run comes out the same on every machine.
inline void fresh_program(Song song, bool precalc) {
    test::reset_program();
    restart_precalc();
    if (!precalc) precalc_state = PrecalcState{precalc_finished, 0};
    if (song == Song::paced) virtual_time::set_resource(158, paced_song());
    platform::seed_calendar(seed_seconds);
    virtual_time::run_background_in_step(true);
}

// A thread counts until its procedure has returned, which comes a little
// after the flag that the shell waits for; real time, not virtual.
inline virtual_time::LiveObjects live_objects_once_threads_end() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (virtual_time::live_objects().threads > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return virtual_time::live_objects();
}

// Runs the program from WinMain to its return, after fresh_program and
// whatever the test scripted.
inline Outcome run_program(Watching watching = {}) {
    Watch watch(std::move(watching));
    virtual_time::observe(&watch);
    Outcome o;
    o.status = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
    virtual_time::observe(nullptr);
    o.end_ms = virtual_time::now_ms();
    o.scenes = virtual_time::debug_texts();
    o.boxes = test::boxes();
    o.live = live_objects_once_threads_end();
    virtual_time::run_background_in_step(false);
    o.sound_open = virtual_time::audio_output_open();
    o.aborted = abort_flag;
    o.window_closed = virtual_time::window().destroyed;
    o.overran = watch.overran();
    o.peak = watch.peak();
    o.first_box_ms = watch.first_box_ms() < 0 && !o.boxes.empty() ? o.end_ms : watch.first_box_ms();
    return o;
}

// The most the show ever holds: its window, the precomputation's thread, one
// DirectDraw object, the song and the sound device; the surfaces are the
// display's two and the zoomer's four, with the sunrise's one or, once that
// is released, the title's two. More at any moment would be a leak within
// the run.
constexpr virtual_time::LiveObjects most_held{1, 1, 1, 2 + 4 + 2, 1, 1};

// Nothing is left but the window, which goes with the process unless it was
// closed; the sound has stopped.
inline void expect_all_released(const Outcome& o) {
    virtual_time::LiveObjects none{o.window_closed ? 0 : 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(o.live, none);
    EXPECT_LE(o.peak.windows, most_held.windows);
    EXPECT_LE(o.peak.threads, most_held.threads);
    EXPECT_LE(o.peak.ddraw_objects, most_held.ddraw_objects);
    EXPECT_LE(o.peak.surfaces, most_held.surfaces);
    EXPECT_LE(o.peak.songs, most_held.songs);
    EXPECT_LE(o.peak.sound_devices, most_held.sound_devices);
    EXPECT_FALSE(o.sound_open);
    EXPECT_FALSE(o.overran) << "the show did not end by itself";
}

// The scene that began last at or before `ms`.
inline std::string scene_at(const std::vector<virtual_time::DebugText>& scenes, int64_t ms) {
    std::string scene = "start\n";
    for (const auto& s : scenes)
        if (s.at_ms <= ms) scene = s.text;
    scene.pop_back();
    return scene;
}

inline int64_t start_of(const std::vector<virtual_time::DebugText>& scenes, const std::string& scene) {
    for (const auto& s : scenes)
        if (s.text == scene + "\n") return s.at_ms;
    return -1;
}

}  // namespace show
