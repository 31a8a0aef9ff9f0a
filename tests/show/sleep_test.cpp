// A machine that sleeps mid-show (its lid shut, the process stopped and
// continued): nothing runs meanwhile, and afterwards the clock has jumped on
// by the sleep's length. The show pauses with its song and plays on: the
// song goes on from where it stopped, every scene that waits for the song
// begins that much later, none begins earlier than without the sleep, and
// the frames after the wake come at the display's pace, not in a burst. A
// part that runs by the clock alone (an unrolling, the bars, a closing
// picture's hold) finds its time gone at the wake and ends at once.
#include "show/sweep.h"

namespace {

using show::Outcome;

constexpr int64_t sleep_ms = 10'000;
// Looks at the song and the display come a few milliseconds apart.
constexpr int64_t timeline_slack_ms = 20;
// The display shows 60 frames a second, sleep or no sleep.
constexpr int64_t after_wake_ms = 500;
constexpr int most_frames_after_wake = after_wake_ms * 60 / 1000 + 1;
constexpr int sound_rate = 44100;
// The scenes that begin on an order of the song (the precomputation taken as
// done); the others begin when the clock of the scene before runs out.
const char* const on_the_song[] = {"title", "fractal wait", "zoomer", "ending"};

bool begins_on_the_song(const std::string& text) {
    for (const char* scene : on_the_song)
        if (text == std::string(scene) + "\n") return true;
    return false;
}

struct Sleep {
    const char* when;
    const char* scene;
    double share;  // this far into the scene
};
// The sunrise before its bars and during them, the unrolling, the unrolled
// picture's wait, the title's fire and its colours, the zoomer, the closing
// pictures.
const Sleep sleeps[] = {
    {"the sunrise's still", "sunrise", 0.1}, {"the sunrise's bars", "sunrise", 0.6},
    {"the unrolling", "drop-in", 0.05},      {"the picture's wait", "drop-in", 0.7},
    {"the title's fire", "title", 0.2},      {"the title's colours", "title", 0.8},
    {"the zoomer", "zoomer", 0.5},           {"the closing pictures", "ending", 0.3},
};

struct ShowRun {
    Outcome outcome;
    std::vector<int16_t> sound;
    std::vector<int64_t> frames_ms;
};

ShowRun run(int64_t sleep_at_ms) {
    show::fresh_program(show::Song::paced, false);
    virtual_time::capture_audio(true);
    if (sleep_at_ms >= 0) virtual_time::script_sleep(sleep_at_ms, sleep_ms);
    ShowRun r;
    show::Watching watching;
    watching.every_frame = [&](int64_t ms, const platform::Frame&) { r.frames_ms.push_back(ms); };
    r.outcome = show::run_program(std::move(watching));
    r.sound = virtual_time::captured_audio();
    return r;
}

const ShowRun& reference() {
    static ShowRun r = run(-1);
    return r;
}

int64_t scene_end(const Outcome& o, const std::string& scene) {
    if (scene == "title") return show::start_of(o.scenes, "fractal wait");
    for (size_t i = 0; i + 1 < o.scenes.size(); ++i)
        if (o.scenes[i].text == scene + "\n") return o.scenes[i + 1].at_ms;
    return o.end_ms;
}

class SleepingMachine : public show::Sweep {};

TEST_F(SleepingMachine, TheShowPausesWithItsSongAndPlaysOn) {
    const ShowRun& ref = reference();
    ASSERT_EQ(ref.outcome.status, 0) << show::timeline(ref.outcome);
    for (const Sleep& s : show::sample(std::vector<Sleep>(std::begin(sleeps), std::end(sleeps)))) {
        int64_t begins = show::start_of(ref.outcome.scenes, s.scene);
        ASSERT_GE(begins, 0) << s.scene;
        int64_t at = begins + static_cast<int64_t>((scene_end(ref.outcome, s.scene) - begins) * s.share);
        ShowRun r = run(at);
        const Outcome& o = r.outcome;
        SCOPED_TRACE(std::string("asleep for 10 s at ") + std::to_string(at) + " ms, in " + s.when + "\n" +
                     show::timeline(o));

        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.boxes.empty());
        show::expect_all_released(o);
        ASSERT_EQ(o.scenes.size(), ref.outcome.scenes.size());
        for (size_t i = 0; i < o.scenes.size(); ++i) {
            const auto& was = ref.outcome.scenes[i];
            int64_t later = o.scenes[i].at_ms - was.at_ms;
            if (was.at_ms <= at) {
                EXPECT_NEAR(double(later), 0, timeline_slack_ms) << was.text << " began before the sleep";
            } else if (begins_on_the_song(was.text)) {
                EXPECT_NEAR(double(later), double(sleep_ms), timeline_slack_ms)
                    << was.text << " begins on the song, which paused with the machine";
            } else {
                EXPECT_GE(later, -timeline_slack_ms) << was.text << " began before its time";
                EXPECT_LE(later, sleep_ms + timeline_slack_ms) << was.text;
            }
        }

        // The sound goes on from where it stopped: what the device took is
        // the reference's sound, nothing skipped or played twice; all of it
        // unless the sleep shortened a closing picture's hold.
        size_t common = std::min(r.sound.size(), ref.sound.size());
        EXPECT_TRUE(std::equal(r.sound.begin(), r.sound.begin() + common, ref.sound.begin()))
            << "the song after the wake is not the song from where it stopped";
        if (std::string(s.scene) != "ending") {
            EXPECT_NEAR(double(r.sound.size()), double(ref.sound.size()), 2.0 * sound_rate * timeline_slack_ms / 1000);
        }

        int64_t wake = at + sleep_ms;
        int after_wake = static_cast<int>(std::count_if(r.frames_ms.begin(), r.frames_ms.end(), [&](int64_t ms) {
            return ms >= wake && ms < wake + after_wake_ms;
        }));
        EXPECT_LE(after_wake, most_frames_after_wake) << "a burst of frames after the wake";
        std::printf(
            "  asleep at %6lld ms in %-22s the show ends %lld ms later, %d frames in the %lld ms after the wake\n",
            static_cast<long long>(at), s.when, static_cast<long long>(o.end_ms - ref.outcome.end_ms), after_wake,
            static_cast<long long>(after_wake_ms));
    }
}

}  // namespace
