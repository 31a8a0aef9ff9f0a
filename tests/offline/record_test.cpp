// The show recorded and pictured in virtual time, the files decoded again
// with FFmpeg's libraries: what a viewer would see and hear.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "offline/offline_run.h"
#include "offline/decoded.h"
#include "support.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"

namespace {

constexpr int frame_rate = 60;
constexpr int sound_rate = 44100;
constexpr int sound_per_frame = sound_rate / frame_rate;

// A second of the show in which one scene gives way to the next: the
// sunrise with its lettering, then the picture that unrolls over it.
constexpr double change_from = 10.6;
constexpr double change_until = 11.6;
// The digest of the window's last picture.
constexpr uint64_t known_picture = 15974977715151621614u;

class Recording : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        restart_precalc();
        char pattern[] = "/tmp/morvane-record-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        restart_precalc();
        test::Fresh::TearDown();
        std::filesystem::remove_all(dir_);
    }

    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // A run of the show from its start, as a fresh process would make it.
    int run(const platform::OfflineRun& how, platform::OfflineReport* report = nullptr) {
        std::srand(1);  // the generator as a process starts, before the letters draw from it
        test::reset_program();
        restart_precalc();
        palette_index = 0;
        virtual_time::capture_audio(true);
        return platform::run_offline(how, report);
    }

    std::string dir_;
};

std::string scene_names() {
    std::string names;
    for (const auto& text : virtual_time::debug_texts()) names += std::to_string(text.at_ms) + " ms: " + text.text;
    return names;
}

TEST_F(Recording, AWindowAroundASceneChangeIsTheScreenAndTheSoundOfThoseMoments) {
    platform::OfflineRun how;
    how.video = file("change.mkv");
    how.from_seconds = change_from;
    how.until_seconds = change_until;
    how.seed = 7;
    how.progress = true;
    // The first frame, one in the middle, the last.
    const double moments[] = {change_from, change_from + 0.5, change_until - 1.0 / frame_rate};
    const int frame_of_moment[] = {0, 30, 59};
    for (double moment : moments) how.shots.push_back({moment, file("at" + std::to_string(moment) + ".png")});

    testing::internal::CaptureStderr();
    ASSERT_EQ(run(how), 0);
    std::string progress = testing::internal::GetCapturedStderr();
    auto heard = virtual_time::captured_audio();
    int64_t sound_start = virtual_time::audio_start_position();

    auto texts = virtual_time::debug_texts();
    bool change_inside = std::any_of(texts.begin(), texts.end(), [](const auto& t) {
        return t.at_ms > change_from * 1000 && t.at_ms < change_until * 1000;
    });
    ASSERT_TRUE(change_inside) << "no scene starts inside the window; the scenes started at\n" << scene_names();
    EXPECT_NE(progress.find("drop-in"), std::string::npos) << progress;
    EXPECT_NE(progress.find("x real time"), std::string::npos) << progress;

    test::Decoded video = test::decode(how.video);
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.video_codec, "h264");
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    EXPECT_EQ(video.rate_num, frame_rate);
    EXPECT_EQ(video.rate_den, 1);
    ASSERT_EQ(video.frames.size(), size_t((change_until - change_from) * frame_rate));
    EXPECT_NE(video.frames.front(), video.frames.back()) << "the scene changes inside the window";

    for (size_t i = 0; i < std::size(moments); ++i) {
        test::Decoded picture = test::decode(how.shots[i].path);
        ASSERT_TRUE(picture.opened) << how.shots[i].path;
        ASSERT_EQ(picture.frames.size(), 1u);
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        EXPECT_EQ(picture.frames[0], video.frames[frame_of_moment[i]]) << "the picture at " << moments[i] << " s";
    }
    // A known moment, the same in every run: the night picture has begun
    // to unroll over the sunrise and its lettering.
    EXPECT_EQ(test::digest(test::decode(how.shots[2].path).frames.at(0)), known_picture)
        << "look at " << how.shots[2].path;

    // The sound is the device's, from the window's first moment on, and lasts
    // exactly as long as the pictures.
    EXPECT_EQ(video.audio_codec, "flac");
    EXPECT_EQ(video.sample_rate, sound_rate);
    ASSERT_EQ(video.sound_frames, int64_t(video.frames.size()) * sound_per_frame);
    int64_t first = int64_t(change_from * frame_rate) * sound_per_frame - sound_start;
    ASSERT_GE(first, 0);
    ASSERT_GE(int64_t(heard.size()), (first + video.sound_frames) * 2);
    EXPECT_TRUE(std::equal(video.sound.begin(), video.sound.end(), heard.begin() + first * 2));
    EXPECT_TRUE(std::any_of(video.sound.begin(), video.sound.end(), [](int16_t s) { return s != 0; }));

    // The same seed, the same recording.
    ASSERT_EQ(run(how), 0);
    test::Decoded again = test::decode(how.video);
    ASSERT_EQ(again.frames.size(), video.frames.size());
    for (size_t k = 0; k < video.frames.size(); ++k)
        EXPECT_EQ(test::digest(again.frames[k]), test::digest(video.frames[k])) << "frame " << k;
    EXPECT_EQ(again.sound, video.sound);
}

TEST_F(Recording, TheFirstSecondAsEnlargedH264WithItsSound) {
    platform::OfflineRun how;
    how.video = file("start.mp4");
    how.scale = 2;
    how.until_seconds = 1.0;
    ASSERT_EQ(run(how), 0);

    test::Decoded video = test::decode(how.video);
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.video_codec, "h264");
    EXPECT_EQ(video.audio_codec, "aac");
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 960);
    EXPECT_EQ(video.rate_num, frame_rate);
    EXPECT_EQ(video.rate_den, 1);
    // Black before the show draws anything, then the sunrise, which stands
    // still: its frame repeats, and the video keeps its constant rate.
    ASSERT_EQ(video.frames.size(), size_t(frame_rate));
    auto brightness = [](const std::vector<uint8_t>& frame) {
        return std::accumulate(frame.begin(), frame.end(), 0.0) / frame.size();
    };
    EXPECT_LT(brightness(video.frames.front()), 2);
    EXPECT_GT(brightness(video.frames[frame_rate / 2]), 40);
    EXPECT_NEAR(brightness(video.frames.back()), brightness(video.frames[frame_rate / 2]), 1);
    // AAC codes in blocks of 1024 frames; the file says where the sound ends.
    EXPECT_NEAR(double(video.sound_frames), double(sound_rate), 1024);
}

TEST_F(Recording, PicturesAloneEndTheRunOnceTheLastIsTaken) {
    platform::OfflineRun how;  // pictures at 0 are taken before the window opens
    for (double last : {0.5, 0.0}) {
        how.shots = {{last, file("last.png")}, {0.0, file("first.png")}};
        ASSERT_EQ(run(how), 0);
        // Ended as by closing the window: the sunrise looks at its messages
        // once its bars begin, 3 s in, long before the show's end.
        EXPECT_LT(virtual_time::now_ms(), 4000);
        EXPECT_TRUE(std::filesystem::exists(file("first.png")));
        EXPECT_TRUE(std::filesystem::exists(file("last.png")));
    }
}

TEST_F(Recording, FailuresEndTheRunWithStatusOne) {
    struct Case {
        const char* what;
        void (*prepare)();
        const char* video;
        const char* shot;  // a picture at 20 s
        const char* said;
    };
    const Case cases[] = {
        {"the display fails", [] { virtual_time::fail_call(virtual_time::Call::DirectDrawCreate, 1, DDERR_GENERIC); },
         nullptr, "a.png", "[Fehler]"},
        {"the show ends before the moment", [] { virtual_time::script_close(300); }, nullptr, "a.png",
         "before the moment 20.00 s"},
        {"the picture cannot be written", [] {}, nullptr, "no/such/folder/a.png", "cannot write"},
        {"the video cannot be written", [] {}, "no/such/folder/a.mp4", nullptr, "cannot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::reset_program();
        restart_precalc();
        c.prepare();
        platform::OfflineRun how;
        if (c.video) how.video = file(c.video);
        if (c.shot) how.shots.push_back({20.0, file(c.shot)});
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::run_offline(how), 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// A disk that fills up, or a size limit: the first write that fails ends the
// recording at once, with the system's reason, and what was written plays.
TEST_F(Recording, TheFirstFailedWriteEndsTheRecordingWithTheSystemsReason) {
    struct Case {
        const char* video;
        rlim_t largest_file;
        const char* said;
    };
    std::filesystem::create_symlink("/dev/full", file("full.mp4"));  // full from the first byte on
    const Case cases[] = {
        {"full.mp4", RLIM_INFINITY, "No space left on device"},
        {"limited.mp4", 300'000, "limited.mp4: writing the file: File too large"},
        {"limited.mkv", 300'000, "limited.mkv: writing the file: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        platform::OfflineRun how;
        how.video = file(c.video);
        platform::OfflineReport report;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = c.largest_file;
        setrlimit(RLIMIT_FSIZE, &limit);
        testing::internal::CaptureStderr();
        int status = run(how, &report);
        std::string said = testing::internal::GetCapturedStderr();
        setrlimit(RLIMIT_FSIZE, &before);

        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The whole show lasts four and a half minutes.
        EXPECT_LT(report.show_seconds, 30) << "the show went on after the failed write";
        if (c.largest_file == RLIM_INFINITY) continue;
        test::Decoded video = test::decode(how.video);
        ASSERT_TRUE(video.opened) << "what was written does not play";
        EXPECT_GT(video.frames.size(), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(file("full.mp4"))) << "a device is not removed";
}

}  // namespace
