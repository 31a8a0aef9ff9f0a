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

class SwitchAway : public show::Sweep {};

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
        show::Watching watching;
        watching.limit_ms = ref.end_ms + 60'000;
        std::vector<uint16_t> back;  // the first frame after the return
        int64_t back_ms = -1;
        int frames_away = 0;
        watching.every_frame = [&](int64_t ms, const platform::Frame& frame) {
            if (ms > s.at_ms && ms < s.at_ms + away_ms) ++frames_away;
            if (ms < s.at_ms + away_ms || back_ms >= 0) return;
            back_ms = ms;
            back.resize(640 * 480);
            for (int y = 0; y < 480; ++y) std::copy_n(frame.row(y), 640, back.begin() + y * 640);
        };
        Outcome o = show::run_program(std::move(watching));
        ++runs;
        SCOPED_TRACE(told + "\n" + show::timeline(o));
        std::printf("  %-36s exit %d at %6lld ms, back on screen %lld ms after the return\n", told.c_str(), o.status,
                    static_cast<long long>(o.end_ms), static_cast<long long>(back_ms - s.at_ms - away_ms));

        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.boxes.empty());
        EXPECT_FALSE(o.aborted);
        show::expect_all_released(o);
        ASSERT_EQ(o.scenes.size(), ref.scenes.size());
        for (size_t i = 0; i < ref.scenes.size(); ++i)
            EXPECT_NEAR(double(o.scenes[i].at_ms), double(ref.scenes[i].at_ms), timeline_slack_ms)
                << ref.scenes[i].text << " begins on the song as without the switch";
        EXPECT_NEAR(double(o.end_ms), double(ref.end_ms), timeline_slack_ms);

        EXPECT_EQ(frames_away, 0) << "nothing is drawn while the display is away";
        ASSERT_GE(back_ms, 0) << "no frame after the return";
        EXPECT_LE(back_ms - s.at_ms - away_ms, 100) << "the show is back within a few frames";
        std::string scene_back = show::scene_at(o.scenes, back_ms);
        EXPECT_LT(chessboard_share(back), 0.002) << "restored memory on screen";
        EXPECT_TRUE(shows_scene(scene_back, back)) << "the frame after the return does not show the " << scene_back;
    }
    std::printf("%d switches away and back\n", runs);
}

}  // namespace
