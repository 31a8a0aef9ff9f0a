// Escape and the window's close at any moment of the show, as a viewer may
// press or click them: each run ends the way its scene says, with exit
// status 0, soon, and with nothing left behind. The paced song lets the
// whole show pass in about a minute of virtual time.
#include <algorithm>
#include <map>
#include <random>

#include "show/sweep.h"

namespace {

using show::Outcome;

// A scene sees a message at its next frame or poll; shutting down takes no
// time of its own.
constexpr int64_t prompt_ms = 40;
// The ending: three pictures held until 7250 ms each, the last one up until
// 14500 ms, in a wait that does not look at Escape.
constexpr int64_t last_wait_from_ms = 3 * 7250;
constexpr int64_t ending_ms = 2 * 7250 + 14500;
// Picture changes in the ending happen on the idle step's milliseconds.
constexpr int64_t ending_slack_ms = 5;
constexpr int seeded_moments = 100;

struct Key {
    const char* name;
    bool close;
};
const Key escape{"Escape", false};
const Key close_window{"close", true};

// The show untouched: its scenes, the moment of its first bar frame (when
// the sunrise first looks at Escape and the closed window), its end.
struct Reference {
    Outcome outcome;
    int64_t first_bar_ms = -1;
    int64_t precalc_done_ms = -1;
};

// With the fractal sampled for real, the run is wanted only until the
// sampling is done; the window is closed a little after.
constexpr int64_t sampled_run_ms = 6000;

const Reference& reference(bool precalc = false) {
    static Reference with_precalc, without;
    Reference& r = precalc ? with_precalc : without;
    if (r.first_bar_ms >= 0) return r;
    show::fresh_program(show::Song::paced, precalc);
    if (precalc) virtual_time::script_close(sampled_run_ms);
    show::Watching watching;
    // Four still frames, then the bars.
    watching.every_move = [&r](int64_t ms) {
        if (r.first_bar_ms < 0 && virtual_time::flip_count() >= 5) r.first_bar_ms = ms;
        if (r.precalc_done_ms < 0 && precalc_done) r.precalc_done_ms = ms;
    };
    r.outcome = show::run_program(std::move(watching));
    EXPECT_EQ(r.outcome.status, 0) << show::timeline(r.outcome);
    if (!precalc) {
        EXPECT_TRUE(r.outcome.shown("ending")) << show::timeline(r.outcome);
    }
    return r;
}

Outcome press(const Key& key, int64_t at_ms, bool precalc = false) {
    show::fresh_program(show::Song::paced, precalc);
    if (key.close)
        virtual_time::script_close(at_ms);
    else
        virtual_time::script_key(at_ms, VK_ESCAPE);
    show::Watching watching;
    watching.limit_ms = reference(precalc).outcome.end_ms + 60'000;
    return show::run_program(std::move(watching));
}

// How a run may end when `key` comes at `at_ms` in `scene`.
struct Expected {
    int64_t end_from, end_until;  // the exit, at or between
    bool aborted;
    bool ending;  // the ending was shown
};

Expected expected(const Key& key, int64_t at_ms, const std::string& scene, const Reference& r) {
    int64_t ending = show::start_of(r.outcome.scenes, "ending");
    if (key.close || (scene != "zoomer" && scene != "ending")) {
        // The show stops where it is. The sunrise looks at its messages only
        // from its first bar frame on.
        bool opening = scene == "set-up" || scene == "sunrise";
        int64_t noticed = opening ? std::max(at_ms, r.first_bar_ms) : at_ms;
        return {noticed, noticed + prompt_ms, true, scene == "ending"};
    }
    // Escape leaves the zoomer, and the whole ending is still shown.
    if (scene == "zoomer") return {at_ms + ending_ms, at_ms + prompt_ms + ending_ms + ending_slack_ms, false, true};
    // Escape stops the ending, except in its last wait.
    if (at_ms < ending + last_wait_from_ms) return {at_ms, at_ms + prompt_ms, false, true};
    if (at_ms > ending + last_wait_from_ms + ending_slack_ms) return {r.outcome.end_ms, r.outcome.end_ms, false, true};
    return {at_ms, r.outcome.end_ms, false, true};
}

bool matches(const Outcome& o, const Expected& e) {
    return o.end_ms >= e.end_from && o.end_ms <= e.end_until && o.aborted == e.aborted && o.shown("ending") == e.ending;
}

// The run ends as its scene says: the scene the reference run shows at the
// key's moment, or, for a key at the very moment a scene begins, the one
// before, should that one look at its messages once more.
void expect_ending(const Key& key, int64_t at_ms, const Outcome& o, const Reference& r) {
    std::string scene = show::scene_at(r.outcome.scenes, at_ms);
    SCOPED_TRACE(std::string(key.name) + " at " + std::to_string(at_ms) + " ms, in the " + scene + "\n" +
                 show::timeline(o));
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.boxes.empty());
    show::expect_all_released(o);
    EXPECT_EQ(o.window_closed, key.close);

    std::vector<std::string> candidates{scene};
    if (at_ms > 0 && show::scene_at(r.outcome.scenes, at_ms - 1) != scene)
        candidates.push_back(show::scene_at(r.outcome.scenes, at_ms - 1));
    std::string told;
    for (const auto& candidate : candidates) {
        Expected e = expected(key, at_ms, candidate, r);
        if (matches(o, e)) return;
        told += "as in the " + candidate + ": an exit between " + std::to_string(e.end_from) + " and " +
                std::to_string(e.end_until) + " ms, " + (e.aborted ? "" : "not ") + "aborted, the ending " +
                (e.ending ? "" : "not ") + "shown\n";
    }
    ADD_FAILURE() << "the show did not end as expected; expected " << told << "it " << (o.aborted ? "was" : "was not")
                  << " aborted";
}

// How many runs each scene saw, for the test's output.
class Tally {
public:
    void add(const Reference& r, int64_t at_ms) { ++runs_[show::scene_at(r.outcome.scenes, at_ms)]; }
    void print(const char* what) const {
        std::printf("%s:", what);
        for (const auto& [scene, runs] : runs_) std::printf(" %d in the %s;", runs, scene.c_str());
        std::printf("\n");
    }

private:
    std::map<std::string, int> runs_;
};

std::vector<int64_t> seeded_moments_until(int64_t end_ms, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> moment(0, end_ms - 1);
    std::vector<int64_t> moments(seeded_moments);
    for (auto& m : moments) m = moment(random);
    std::sort(moments.begin(), moments.end());
    return moments;
}

class Keys : public show::Sweep {};

TEST_F(Keys, EscapeAtSeededMoments) {
    const Reference& r = reference();
    Tally tally;
    for (int64_t at : show::sample(seeded_moments_until(r.outcome.end_ms, show::sweep_seed))) {
        expect_ending(escape, at, press(escape, at), r);
        tally.add(r, at);
    }
    tally.print("Escape at seeded moments");
}

TEST_F(Keys, CloseAtSeededMoments) {
    const Reference& r = reference();
    Tally tally;
    for (int64_t at : show::sample(seeded_moments_until(r.outcome.end_ms, show::sweep_seed + 1))) {
        expect_ending(close_window, at, press(close_window, at), r);
        tally.add(r, at);
    }
    tally.print("the window closed at seeded moments");
}

// The moments at which one scene gives way to the next, exactly, and the
// ones just before; the ending's pictures and its last wait.
TEST_F(Keys, AtSceneBoundaries) {
    const Reference& r = reference();
    std::vector<int64_t> moments{r.first_bar_ms - 1, r.first_bar_ms, r.outcome.end_ms - 1};
    for (const auto& s : r.outcome.scenes)
        if (s.text != "set-up\n" && s.text != "shutdown\n") moments.insert(moments.end(), {s.at_ms - 1, s.at_ms});
    int64_t ending = show::start_of(r.outcome.scenes, "ending");
    for (int picture = 1; picture <= 3; ++picture)
        moments.insert(moments.end(), {ending + picture * 7250 - 1, ending + picture * 7250 + ending_slack_ms + 1});
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    struct Case {
        const Key* key;
        int64_t at;
    };
    std::vector<Case> cases;
    for (int64_t at : moments)
        if (at >= 0)
            for (const Key* key : {&escape, &close_window}) cases.push_back({key, at});
    Tally tally;
    for (const Case& c : show::sample(cases)) {
        expect_ending(*c.key, c.at, press(*c.key, c.at), r);
        tally.add(r, c.at);
    }
    tally.print("Escape and close at the scenes' boundaries");
}

// While the fractal is still being sampled: the precomputation's thread
// stops at its next step, and is gone before the program returns.
TEST_F(Keys, WhileTheFractalIsSampled) {
    const Reference& r = reference(true);
    int64_t sampled_until = r.precalc_done_ms;
    ASSERT_GT(sampled_until, r.first_bar_ms) << "the sampling goes on into the bars";
    for (int64_t at : {int64_t{0}, r.first_bar_ms / 2, r.first_bar_ms})
        for (const Key* key : {&escape, &close_window}) {
            Outcome o = press(*key, at, true);
            expect_ending(*key, at, o, r);
            EXPECT_LT(o.end_ms, sampled_until) << "the sampling was cut short";
        }
}

}  // namespace
