// Recordings of the real program cut short: by Ctrl-C or SIGTERM, which it
// answers, and by SIGKILL, which it cannot; then cut again at arbitrary bytes,
// as a full disk or a power cut leaves a file. What got into the file plays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "offline/decoded.h"

namespace {

const std::string program = MORVANE_PROGRAM;
constexpr int frame_rate = 60;
// The title's fire tunnel: every frame differs, so the file grows fast.
constexpr const char* busy_moment = "60";

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t size_of(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : int64_t(size);
}

// The real program, started with `args` in `dir`, its output in files there.
class Started {
public:
    Started(const std::string& dir, std::vector<std::string> args) : err_(dir + "/stderr") {
        // What a run before said goes first: under qemu-user, which has no
        // vfork, posix_spawn returns before the program has opened these
        // files, and their old text would read as this run's.
        std::filesystem::remove(dir + "/stdout");
        std::filesystem::remove(err_);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Started() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait_for_end();
        }
    }

    // Waits, without a limit of time, until `ready` or the program's end.
    template <typename Ready>
    bool wait_until(Ready ready) {
        while (pid_ > 0 && !ready()) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pid_ > 0;
    }
    bool said(const std::string& text) const { return read_file(err_).find(text) != std::string::npos; }
    std::string errors() const { return read_file(err_); }

    void send(int signal) { kill(pid_, signal); }
    // The exit status, or 128 + the signal that ended it, as a shell tells it.
    int wait_for_end() {
        if (pid_ > 0) waitpid(pid_, &status_, 0);
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

private:
    std::string err_;
    pid_t pid_ = -1;
    int status_ = 0;
};

class CutShort : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvane-cut-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(CutShort, CtrlCAndSigtermKeepAPlayableVideoAndExitAsAShellCountsThem) {
    struct Case {
        int signal;
        int status;
    };
    for (Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(strsignal(c.signal));
        std::string video = file("interrupted.mp4");
        Started run(dir_, {"--record", video});
        // Its progress shows once it answers signals.
        ASSERT_TRUE(run.wait_until([&] { return run.said("recording"); })) << run.errors();
        run.send(c.signal);
        EXPECT_EQ(run.wait_for_end(), c.status) << run.errors();
        EXPECT_TRUE(run.said("interrupted")) << run.errors();
        test::Decoded decoded = test::decode(video);
        ASSERT_TRUE(decoded.opened);
        EXPECT_GT(decoded.frames.size(), 0u);
    }
}

// What a file cut at `bytes` shows: its pictures and sound up to the first
// packet that the cut did not leave whole.
void expect_plays_up_to(const std::string& path, const test::Decoded& whole, int64_t bytes, const std::string& cut) {
    std::filesystem::copy_file(path, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, bytes);
    test::Decoded part = test::decode(cut);
    size_t pictures = 0;
    int64_t sound = 0;
    for (const auto& packet : whole.packets) {
        if (packet.end > bytes) break;
        pictures += packet.picture;
        sound += packet.sound_frames;
    }
    if (pictures == 0) return;  // cut in the header or the first stretch: nothing to promise
    ASSERT_TRUE(part.opened);
    EXPECT_GE(part.frames.size(), pictures);
    EXPECT_GE(part.sound_frames, sound);
    ASSERT_LE(part.frames.size(), whole.frames.size());
    for (size_t k = 0; k < part.frames.size(); ++k)
        ASSERT_EQ(test::digest(part.frames[k]), test::digest(whole.frames[k])) << "picture " << k;
    ASSERT_LE(part.sound.size(), whole.sound.size());
    EXPECT_TRUE(std::equal(part.sound.begin(), part.sound.end(), whole.sound.begin()));
}

TEST_F(CutShort, AVideoKilledAndCutAtAnyBytePlaysUpToWhereItGot) {
    // A few stretches from one key frame to the next: a stretch is written
    // whole, once the next one begins.
    const std::pair<const char*, int64_t> kinds[] = {{"killed.mp4", 2'000'000}, {"killed.mkv", 5'000'000}};
    for (const auto& [name, size] : kinds) {
        SCOPED_TRACE(name);
        std::string video = file(name);
        {
            Started run(dir_, {"--record", video, "--from", busy_moment});
            ASSERT_TRUE(run.wait_until([&] { return size_of(video) >= size; })) << run.errors();
            run.send(SIGKILL);
            EXPECT_EQ(run.wait_for_end(), 128 + SIGKILL);
        }
        test::Decoded whole = test::decode(video);
        ASSERT_TRUE(whole.opened) << "the killed recording does not play";
        EXPECT_GT(whole.frames.size(), size_t(frame_rate / 2)) << "half a second of it at least";
        EXPECT_GT(whole.sound_frames, 0);
        int64_t bytes = size_of(video);
        for (double share : {0.2, 0.4, 0.6, 0.8, 0.95}) {
            SCOPED_TRACE("cut at " + std::to_string(share));
            expect_plays_up_to(video, whole, int64_t(bytes * share), file("cut") + name);
        }
    }
}

}  // namespace
