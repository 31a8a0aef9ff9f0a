// A switch to another window and back at moments across every scene and
// every wait of the show, as a viewer makes one: the full-screen display
// goes with the focus (its surfaces lost, restores refused until the focus
// is back), the show goes on meanwhile on its song, and the first frame
// after the return shows the scene again, never the undefined memory of a
// restored surface (the virtual-time backend fills it with a chessboard).
#include <map>

#include "display/pictures.h"
#include "scenes/sunrise.h"
#include "scenes/title.h"
#include "show/sweep.h"

namespace {

using show::Outcome;

// As long as a notification or a chat window keeps the focus, and long
// enough to cover a whole scene of the short song.
constexpr int64_t away_ms = 1000;
// Looks at the display while it is away come 10 ms apart, and a scene
// notices the song's order in its next look.
constexpr int64_t timeline_slack_ms = 20;
// The moments: this far into each scene, as a share of its length.
constexpr double moments_in_scene[] = {0.1, 0.35, 0.6, 0.85};
const char* const scenes[] = {"sunrise", "drop-in", "title", "zoomer", "ending"};

struct Switch {
    int64_t at_ms;
    std::string scene;
};

const Outcome& reference() {
    static Outcome o;
    static bool run = false;
    if (run) return o;
    run = true;
    show::fresh_program(show::Song::paced, false);
    o = show::run_program();
    EXPECT_EQ(o.status, 0) << show::timeline(o);
    return o;
}

// A picture of the program's own, as the display shows it.
std::vector<uint16_t> picture(int id, int width, int height) {
    std::vector<uint16_t> pixels(width * height);
    EXPECT_FALSE(load_tga_resource(id, pixels.data(), width, height)) << id;
    widen_555(pixels.data(), width * height);
    return pixels;
}

// The pixels of `frame` where a picture of the scene is opaque equal the
// picture's: the sunrise above the band, the top of an unrolling picture,
// the logo over the tunnel, the overlay frame over the fractal.
bool shows(const std::vector<uint16_t>& frame, const std::vector<uint16_t>& pixels, int left, int top, int width,
           int rows, bool keyed) {
    uint16_t key = static_cast<uint16_t>(pack_rgb(255, 0, 255));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            uint16_t p = pixels[y * width + x];
            if (keyed && p == key) continue;
            if (frame[(top + y) * 640 + left + x] != p) return false;
        }
    return true;
}

std::vector<uint16_t> doubled(const std::vector<uint16_t>& small) {
    std::vector<uint16_t> large(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) large[y * 640 + x] = small[(y / 2) * 320 + x / 2];
    return large;
}

// Each of the top rows of an unrolling picture shows a row of the picture:
// its own above the roll, a coming one on the roll.
bool unrolls(const std::vector<uint16_t>& frame, const std::vector<uint16_t>& pixels) {
    constexpr int top_rows = 8;
    for (int y = 0; y < top_rows; ++y) {
        bool found = false;
        for (int row = 0; row < 480 && !found; ++row)
            found = std::equal(pixels.begin() + row * 640, pixels.begin() + (row + 1) * 640, frame.begin() + y * 640);
        if (!found) return false;
    }
    return true;
}

bool shows_scene(const std::string& scene, const std::vector<uint16_t>& frame) {
    if (scene == "sunrise") return shows(frame, picture(137, sun_width, sun_height), 0, 0, 640, sun_height, false);
    if (scene == "drop-in") return unrolls(frame, picture(147, 640, 480));
    if (scene == "title") return shows(frame, picture(148, logo_width, logo_height), 384, 400, 256, 80, true);
    // The counter is drawn over the overlay's lowest rows.
    constexpr int above_counter = 460;
    if (scene == "zoomer") return shows(frame, picture(139, 640, 480), 0, 0, 640, above_counter, true);
    for (int id : {133, 134, 135})
        if (unrolls(frame, doubled(picture(id, 320, 240)))) return true;
    return false;
}

// The share of pixels that look like a restored surface's memory, wherever
// the surface was copied to: one of the pattern's two colours, with the
// other one a square to the right and a square below.
double chessboard_share(const std::vector<uint16_t>& frame) {
    uint16_t yellow = virtual_time::restored_pixel(0, 0, pixel_565);
    uint16_t blue = virtual_time::restored_pixel(virtual_time::restored_square, 0, pixel_565);
    constexpr int step = virtual_time::restored_square;
    int like = 0;
    for (int y = 0; y + step < 480; ++y)
        for (int x = 0; x + step < 640; ++x) {
            uint16_t p = frame[y * 640 + x];
            if (p != yellow && p != blue) continue;
            uint16_t other = p == yellow ? blue : yellow;
            like += frame[y * 640 + x + step] == other && frame[(y + step) * 640 + x] == other;
        }
    return like / (640.0 * 480.0);
}

// A run with a switch away and back, and what it showed.
struct SwitchRun {
    Outcome o;
    std::vector<uint16_t> back;  // the first frame after the return
    int64_t back_ms = -1;
    int frames_away = 0;
};

// Runs the show, the program's own or scripted switches made beforehand,
// watching the frames around the return at `back_at_ms` (the display away
// from `away_from_ms`).
SwitchRun run_with_switch(const Outcome& ref, int64_t away_from_ms, int64_t back_at_ms) {
    SwitchRun r;
    show::Watching watching;
    watching.limit_ms = ref.end_ms + 60'000;
    watching.every_frame = [&](int64_t ms, const platform::Frame& frame) {
        if (ms > away_from_ms && ms < back_at_ms) ++r.frames_away;
        if (ms < back_at_ms || r.back_ms >= 0) return;
        r.back_ms = ms;
        r.back.resize(640 * 480);
        for (int y = 0; y < 480; ++y) std::copy_n(frame.row(y), 640, r.back.begin() + y * 640);
    };
    r.o = show::run_program(std::move(watching));
    return r;
}

// The show went on on its song while away, and was back on screen with its
// scene soon after the return.
void expect_back_on_its_song(const Outcome& ref, const SwitchRun& r, int64_t back_at_ms) {
    const Outcome& o = r.o;
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_FALSE(o.aborted);
    show::expect_all_released(o);
    ASSERT_EQ(o.scenes.size(), ref.scenes.size());
    for (size_t i = 0; i < ref.scenes.size(); ++i)
        EXPECT_NEAR(double(o.scenes[i].at_ms), double(ref.scenes[i].at_ms), timeline_slack_ms)
            << ref.scenes[i].text << " begins on the song as without the switch";
    EXPECT_NEAR(double(o.end_ms), double(ref.end_ms), timeline_slack_ms);

    EXPECT_EQ(r.frames_away, 0) << "nothing is drawn while the display is away";
    ASSERT_GE(r.back_ms, 0) << "no frame after the return";
    EXPECT_LE(r.back_ms - back_at_ms, 100) << "the show is back within a few frames";
    std::string scene_back = show::scene_at(o.scenes, r.back_ms);
    EXPECT_LT(chessboard_share(r.back), 0.002) << "restored memory on screen";
    EXPECT_TRUE(shows_scene(scene_back, r.back)) << "the frame after the return does not show the " << scene_back;
}

// The focus goes at a chosen failable call of the program, from inside it,
// as a desktop's switch can come between any two calls; and that call may
// fail as well (its result decided after the switch).
struct SwitchAtCall {
    int nth = 0;            // of all failable calls since the start, 0 for none
    int64_t from_ms = -1;   // or the first call of `kind` from then on
    platform::Call kind{};  //   (with from_ms)
    HRESULT failure = 0;    // what that call returns, 0 for its own result
    bool away = true;       // false: the call fails, and the focus stays
    bool done = false;
    int calls = 0;
    int setup_calls = 0;  // made before the first scene began
};
SwitchAtCall at_call;

void switch_at_call(platform::Call call, int) {
    SwitchAtCall& s = at_call;
    ++s.calls;
    if (show::start_of(virtual_time::debug_texts(), "sunrise") < 0) s.setup_calls = s.calls;
    if (s.done) return;
    bool now = s.nth ? s.calls == s.nth : s.from_ms >= 0 && call == s.kind && virtual_time::now_ms() >= s.from_ms;
    if (!now) return;
    s.done = true;
    if (s.away) {
        platform::set_display_away(true);
        platform::window_focus(false);
    }
    if (s.failure) virtual_time::fail_call(call, 0, s.failure);
}

class SwitchAway : public show::Sweep {
protected:
    void TearDown() override {
        virtual_time::on_failable_call(nullptr);
        at_call = {};
        show::Sweep::TearDown();
    }
};

TEST_F(SwitchAway, EverySceneGoesOnOnItsSongAndShowsItselfAgainAfterTheReturn) {
    const Outcome& ref = reference();
    std::vector<Switch> switches;
    for (size_t i = 0; i < std::size(scenes); ++i) {
        int64_t begins = show::start_of(ref.scenes, scenes[i]);
        int64_t ends = i + 1 < std::size(scenes) ? show::start_of(ref.scenes, scenes[i + 1])
                                                 : show::start_of(ref.scenes, "shutdown");
        if (std::string(scenes[i]) == "title") ends = show::start_of(ref.scenes, "fractal wait");
        ASSERT_GT(ends, begins) << scenes[i] << "\n" << show::timeline(ref);
        for (double share : moments_in_scene)
            switches.push_back({begins + static_cast<int64_t>((ends - begins) * share), scenes[i]});
    }
    int runs = 0;
    for (const Switch& s : show::sample(switches)) {
        std::string told = "away at " + std::to_string(s.at_ms) + " ms, in the " + s.scene;
        show::fresh_program(show::Song::paced, false);
        virtual_time::script_focus(s.at_ms, false);
        virtual_time::script_focus(s.at_ms + away_ms, true);
        SwitchRun r = run_with_switch(ref, s.at_ms, s.at_ms + away_ms);
        ++runs;
        SCOPED_TRACE(told + "\n" + show::timeline(r.o));
        std::printf("  %-36s exit %d at %6lld ms, back on screen %lld ms after the return\n", told.c_str(), r.o.status,
                    static_cast<long long>(r.o.end_ms), static_cast<long long>(r.back_ms - s.at_ms - away_ms));
        expect_back_on_its_song(ref, r, s.at_ms + away_ms);
    }
    std::printf("%d switches away and back\n", runs);
}

// The focus goes between any two calls of the display's set-up (the
// DirectDraw object made, the mode set, the chain, the zoomer's and the
// sunrise's surfaces, the sound), so that the set-up's later calls meet a
// display that is away, and comes back during the sunrise's still: the
// show begins as it would have, on its song.
TEST_F(SwitchAway, DuringTheSetUpTheShowBeginsOnItsSongAndShowsItselfAfterTheReturn) {
    const Outcome& ref = reference();
    at_call = {};
    show::fresh_program(show::Song::paced, false);
    virtual_time::on_failable_call(switch_at_call);
    show::run_program();
    int setup_calls = at_call.setup_calls;
    ASSERT_GT(setup_calls, 5) << "the set-up's calls were not counted";
    constexpr int64_t back_at_ms = 500;
    std::vector<int> nths;
    for (int nth = 1; nth <= setup_calls; ++nth) nths.push_back(nth);
    for (int nth : show::sample(nths)) {
        at_call = {};
        at_call.nth = nth;
        show::fresh_program(show::Song::paced, false);
        virtual_time::on_failable_call(switch_at_call);
        virtual_time::script_focus(back_at_ms, true);
        SwitchRun r = run_with_switch(ref, 0, back_at_ms);
        SCOPED_TRACE("away at the set-up's call " + std::to_string(nth) + " of " + std::to_string(setup_calls) + "\n" +
                     show::timeline(r.o));
        EXPECT_TRUE(at_call.done);
        expect_back_on_its_song(ref, r, back_at_ms);
    }
}

// A failure whose box comes while the focus is away (the switch came at
// the very call that failed): the box is shown all the same, the same as
// without the switch, and the show ends with status 1 at once and leaves
// nothing behind, whether or not the focus comes back meanwhile.
struct Failure {
    const char* where;
    const char* scene;  // the first such call from this far into the scene fails
    double share;
    platform::Call call;
    HRESULT code;
};

Outcome fail_at(int64_t from_ms, const Failure& f, bool away, int64_t back_ms) {
    at_call = {};
    at_call.from_ms = from_ms;
    at_call.kind = f.call;
    at_call.failure = f.code;
    at_call.away = away;
    show::fresh_program(show::Song::paced, false);
    virtual_time::on_failable_call(switch_at_call);
    if (back_ms >= 0) virtual_time::script_focus(back_ms, true);
    return show::run_program();
}

TEST_F(SwitchAway, AFailureReportedWhileAwayShowsItsBoxesAndEndsTheShow) {
    const Outcome& ref = reference();
    const Failure failures[] = {
        {"the set-up's chain", "set-up", 0, platform::Call::CreateSurface, DDERR_OUTOFMEMORY},
        {"a frame of the bars", "sunrise", 0.6, platform::Call::Lock, DDERR_SURFACEBUSY},
        {"the unrolling", "drop-in", 0.05, platform::Call::Lock, DDERR_SURFACEBUSY},
        {"the title", "title", 0.5, platform::Call::BltFast, DDERR_GENERIC},
        {"the zoomer", "zoomer", 0.5, platform::Call::Lock, DDERR_SURFACEBUSY},
    };
    for (const Failure& f : failures) {
        int64_t from = show::start_of(ref.scenes, f.scene);
        ASSERT_GE(from, 0) << f.scene;
        for (size_t i = 0; i + 1 < ref.scenes.size(); ++i)
            if (ref.scenes[i].text == std::string(f.scene) + "\n")
                from += static_cast<int64_t>((ref.scenes[i + 1].at_ms - from) * f.share);
        Outcome alone = fail_at(from, f, false, -1);
        std::vector<bool> alone_over_full_screen;
        for (const auto& box : virtual_time::message_boxes()) alone_over_full_screen.push_back(box.over_full_screen);
        ASSERT_TRUE(at_call.done) << f.where;
        ASSERT_FALSE(alone.boxes.empty()) << f.where << "\n" << show::timeline(alone);
        for (int64_t back_after_ms : {int64_t{-1}, int64_t{5}}) {
            Outcome o = fail_at(from, f, true, back_after_ms < 0 ? -1 : alone.first_box_ms + back_after_ms);
            SCOPED_TRACE(std::string("away at the failure in ") + f.where +
                         (back_after_ms < 0 ? ", never back" : ", back just after the box") + "\n" + show::timeline(o));
            EXPECT_TRUE(at_call.done);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.boxes, alone.boxes);
            EXPECT_LE(o.end_ms, alone.end_ms + timeline_slack_ms) << "the show went on after the report";
            std::vector<bool> over_full_screen;
            for (const auto& box : virtual_time::message_boxes()) over_full_screen.push_back(box.over_full_screen);
            EXPECT_EQ(over_full_screen, alone_over_full_screen) << "the switch changed what covered the desktop";
            show::expect_all_released(o);
        }
    }
}

}  // namespace
