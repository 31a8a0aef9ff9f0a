// The whole show with its own soundtrack, untouched, from the first frame to
// the exit: each scene begins at the song's moment it waits for, and the
// same seed gives the same frames.
//
// The frames are kept as digests in the table below, each with its picture
// in tests/show/frames/. After a change that is meant to change them, look
// at the pictures that a failing run writes, then rewrite the table and the
// pictures with
//
//   MORVANE_REGENERATE_FRAMES=1 build/tests/show_test --gtest_filter='Timeline.*'
//
// and look at the new pictures before committing them (the test program
// holds the old table until it is built again).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "offline/png.h"
#include "show/show.h"

namespace {

// An order of the soundtrack: 384 ticks of 2.5 / 130 s.
constexpr double order_ms = 384 * 2500.0 / 130;
constexpr int sound_rate = 44100;
// The order the device reports is that of a block of 1024 frames mixed
// ahead, written down as the block ends: it may change up to a block early.
constexpr double early_ms = 1024 * 1000.0 / sound_rate;
// A scene notices the song in its next frame or poll; the title's frames
// take a refresh and a millisecond's sleep.
constexpr double late_ms = 2 * 1000.0 / 60 + 2;
// Three pictures held until 7250 ms each, the last until 14500 ms.
constexpr int64_t ending_ms = 2 * 7250 + 14500;

struct Frame {
    const char* name;
    int64_t at_ms;  // on the clock, which starts with the song
    uint64_t digest;
};

// frames:begin
const Frame frames[] = {
    {"sunrise", 1500, 0x41871f3a4ea7a22cu},          {"sunrise-bars", 4000, 0xac81d7b351e8f68u},
    {"sunrise-lettering", 7000, 0xeb87ce296a5db4du}, {"drop-in-begins", 12500, 0xedaa388c8fdeb9e6u},
    {"drop-in", 20000, 0xdc484049c360b818u},         {"title-begins", 30300, 0xe71fb6a0f2eeeeedu},
    {"title-sparks", 43000, 0x9aa263c249821feeu},    {"title-colours", 60000, 0xad860b52bbd0b43eu},
    {"zoomer-begins", 74000, 0xbac4b205a65758eu},    {"zoomer", 150000, 0xeb09dd57e3d51cafu},
    {"ending-begins", 238000, 0xa5106c8494cb7d54u},  {"ending", 260000, 0x6089a7621fcd5bb9u},
};
// frames:end

const std::string source_dir = MORVANE_SOURCE_DIR;
const std::string frame_dir = source_dir + "/tests/show/frames/";

uint64_t digest(const std::vector<uint16_t>& frame) {
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (uint16_t p : frame)
        for (int byte : {p & 0xFF, p >> 8}) h = (h ^ static_cast<uint64_t>(byte)) * 1099511628211u;
    return h;
}

bool regenerating() { return std::getenv("MORVANE_REGENERATE_FRAMES") != nullptr; }

// The table between the markers above, written anew.
void rewrite_table(const std::vector<uint64_t>& digests) {
    const std::string path = source_dir + "/tests/show/timeline_test.cpp";
    std::ifstream in(path);
    std::stringstream out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "// frames:end") inside = false;
        if (!inside) out << line << "\n";
        if (line == "// frames:begin") {
            inside = true;
            out << "const Frame frames[] = {\n";
            for (size_t i = 0; i < std::size(frames); ++i) {
                char entry[128];
                std::snprintf(entry, sizeof entry, "    {\"%s\", %lld, 0x%llxu},\n", frames[i].name,
                              static_cast<long long>(frames[i].at_ms), static_cast<unsigned long long>(digests[i]));
                out << entry;
            }
            out << "};\n";
        }
    }
    in.close();
    std::ofstream(path) << out.str();
}

class Timeline : public test::Fresh {
protected:
    void TearDown() override {
        restart_precalc();
        test::Fresh::TearDown();
    }
};

TEST_F(Timeline, EverySceneBeginsWhenTheSongSaysAndTheFramesAreTheSameEveryRun) {
    show::fresh_program(show::Song::soundtrack, true);
    std::vector<std::vector<uint16_t>> seen(std::size(frames));
    show::Watching watching;
    for (size_t i = 0; i < std::size(frames); ++i)
        watching.moments.push_back({frames[i].at_ms, [&seen, i] { seen[i] = virtual_time::screen(); }});
    int64_t precalc_done_ms = -1;
    watching.every_move = [&](int64_t ms) {
        if (precalc_done_ms < 0 && precalc_done) precalc_done_ms = ms;
    };
    show::Outcome o = show::run_program(std::move(watching));

    // The scenes in order, and the song's time at each beginning and end.
    const char* order[] = {"set-up", "sunrise", "drop-in", "title", "fractal wait", "zoomer", "ending", "shutdown"};
    ASSERT_EQ(o.scenes.size(), std::size(order)) << show::timeline(o);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(o.scenes[i].text, std::string(order[i]) + "\n");
    double song_start_ms = virtual_time::audio_start_position() * 1000.0 / sound_rate;
    auto song_ms = [&](const char* scene) { return show::start_of(o.scenes, scene) - song_start_ms; };
    std::printf("%-14s %10s %10s   (song seconds)\n", "scene", "begins", "ends");
    for (size_t i = 1; i + 1 < std::size(order); ++i)
        std::printf("%-14s %10.3f %10.3f\n", order[i], song_ms(order[i]) / 1000, song_ms(order[i + 1]) / 1000);
    std::printf("precomputation done at %.3f s; exit %d at %.3f s\n", (precalc_done_ms - song_start_ms) / 1000,
                o.status, o.end_ms / 1000.0);

    EXPECT_NEAR(song_ms("sunrise"), 0, 1) << "the music starts just before the first frame";
    // Four still frames, the 3000 ms pause, just over 8000 ms of bars.
    EXPECT_GT(song_ms("drop-in"), 11000);
    EXPECT_LT(song_ms("drop-in"), 11000 + 6 * 1000.0 / 60);
    auto expect_at_order = [&](const char* scene, int n) {
        EXPECT_GE(song_ms(scene), n * order_ms - early_ms) << scene << " before order " << n;
        EXPECT_LE(song_ms(scene), n * order_ms + late_ms) << scene << " after order " << n;
    };
    expect_at_order("title", 4);
    expect_at_order("zoomer", 10);
    expect_at_order("ending", 32);
    // The fractal was ready before the title was over: the zoomer follows at
    // once (the drain of the message queue takes an idle millisecond).
    EXPECT_GE(precalc_done_ms, 0);
    EXPECT_LT(precalc_done_ms, show::start_of(o.scenes, "fractal wait"));
    EXPECT_LE(song_ms("zoomer") - song_ms("fractal wait"), 1);
    EXPECT_GE(song_ms("shutdown") - song_ms("ending"), ending_ms);
    EXPECT_LT(song_ms("shutdown") - song_ms("ending"), ending_ms + 100);
    EXPECT_EQ(o.end_ms, show::start_of(o.scenes, "shutdown"));

    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_FALSE(o.aborted);
    show::expect_all_released(o);

    // The frames.
    std::vector<uint64_t> digests;
    for (const auto& frame : seen) digests.push_back(digest(frame));
    if (regenerating()) {
        std::filesystem::create_directories(frame_dir);
        for (size_t i = 0; i < std::size(frames); ++i)
            ASSERT_TRUE(platform::write_png(frame_dir + frames[i].name + ".png", seen[i].data(), 640, 480, pixel_565));
        rewrite_table(digests);
        GTEST_SKIP() << "the frames were written anew; look at them in " << frame_dir;
    }
    const std::string seen_dir = std::filesystem::temp_directory_path().string() + "/morvane-show-frames/";
    for (size_t i = 0; i < std::size(frames); ++i) {
        if (digests[i] == frames[i].digest) continue;
        std::filesystem::create_directories(seen_dir);
        std::string path = seen_dir + frames[i].name + ".png";
        platform::write_png(path, seen[i].data(), 640, 480, pixel_565);
        ADD_FAILURE() << "the frame at " << frames[i].at_ms << " ms differs: compare " << path << " with " << frame_dir
                      << frames[i].name << ".png";
    }
}

}  // namespace
