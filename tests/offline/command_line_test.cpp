// The program's command line: what it reads, what it refuses, and the real
// program's answers and exit statuses; the run command without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "offline/command_line.h"
#include "offline/decoded.h"

namespace {

bool parse(std::vector<const char*> args, platform::CommandLine& line, std::string& error) {
    args.insert(args.begin(), "morvane");
    return platform::parse_command_line(int(args.size()), args.data(), line, error);
}

TEST(CommandLine, ReadsTheOptionsAsGiven) {
    platform::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--record", "show.MP4", "--scale=3", "--seed", "-12", "--shot", "2.5", "a.png", "--shot=80",
                       "b.PNG", "--from", "10", "--until=20.5"},
                      line, error))
        << error;
    EXPECT_TRUE(line.offline());
    EXPECT_EQ(line.run.video, "show.MP4");
    EXPECT_EQ(line.run.scale, 3);
    EXPECT_EQ(line.run.seed, -12);
    ASSERT_EQ(line.run.shots.size(), 2u);
    EXPECT_EQ(line.run.shots[0].seconds, 2.5);
    EXPECT_EQ(line.run.shots[0].path, "a.png");
    EXPECT_EQ(line.run.shots[1].seconds, 80);
    EXPECT_EQ(line.run.from_seconds, 10);
    EXPECT_EQ(line.run.until_seconds, 20.5);

    platform::CommandLine plain;
    ASSERT_TRUE(parse({"--seed", "5"}, plain, error));
    EXPECT_FALSE(plain.offline()) << "a seed alone is for the show on the display";

    platform::CommandLine help;
    ASSERT_TRUE(parse({"--help", "--no-such-option"}, help, error)) << "the reading ends at --help";
    EXPECT_TRUE(help.help);
}

TEST(CommandLine, RefusesWhatItCannotUseWithOneLine) {
    struct Case {
        std::vector<const char*> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--fullscreen"}, "unknown option --fullscreen"},
        {{"-x"}, "unknown option -x"},
        {{"show.mp4"}, "unexpected argument show.mp4"},
        {{"--record"}, "--record needs a file name"},
        {{"--record", "show.avi"}, "must end in .mp4 or .mkv"},
        {{"--record", "a.mp4", "--record", "b.mp4"}, "given twice"},
        {{"--shot", "3"}, "--shot needs SECONDS and a FILE.png"},
        {{"--shot", "soon", "a.png"}, "SECONDS must be a number"},
        {{"--shot", "-1", "a.png"}, "SECONDS must be a number"},
        {{"--shot", "nan", "a.png"}, "SECONDS must be a number"},
        {{"--shot", "3", "a.jpg"}, "must end in .png"},
        {{"--seed", "x"}, "--seed needs a whole number"},
        {{"--seed", "99999999999999999999"}, "--seed needs a whole number"},
        {{"--record", "a.mp4", "--scale", "0"}, "from 1 to 6"},
        {{"--record", "a.mp4", "--scale", "7"}, "from 1 to 6"},
        {{"--record", "a.mp4", "--scale", "2.5"}, "from 1 to 6"},
        {{"--scale", "2"}, "--scale goes with --record"},
        {{"--until", "3", "--shot", "1", "a.png"}, "--until goes with --record"},
        {{"--record", "a.mp4", "--from", "5", "--until", "5"}, "must come after --from"},
        {{"--help=yes"}, "--help takes no value"},
    };
    for (const Case& c : cases) {
        platform::CommandLine line;
        std::string error;
        std::string args;
        for (const char* a : c.args) args += std::string(a) + " ";
        EXPECT_FALSE(parse(c.args, line, error)) << args;
        EXPECT_NE(error.find(c.said), std::string::npos) << args << "→ " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << args;
    }
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command in `dir`, its output and errors kept apart.
Result run(const std::string& command, const std::string& dir) {
    std::string out = dir + "/stdout", err = dir + "/stderr";
    int status = std::system(("cd '" + dir + "' && " + command + " >'" + out + "' 2>'" + err + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvane-cli-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

const std::string program = MORVANE_PROGRAM;

TEST_F(Program, AnswersHelpAndVersionAndRefusesBadOptionsWithStatusTwo) {
    Result help = run(program + " --help", dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: morvane [OPTION]...", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--record FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Result version = run(program + " --version", dir_);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvane ", 0), 0u) << version.out;

    for (const char* bad : {"--bogus", "--record show.gif", "--shot 1", "extra"}) {
        Result refused = run(program + " " + bad, dir_);
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_EQ(refused.out, "") << bad;
        EXPECT_EQ(refused.err.rfind("morvane: ", 0), 0u) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
}

const char* without_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ";

bool console_display_possible() { return std::filesystem::exists("/dev/dri/card0"); }

TEST_F(Program, WithoutADisplaySaysSoAndEndsWithStatusOne) {
    if (console_display_possible()) GTEST_SKIP() << "this machine has a console display";
    Result result = run(std::string(without_display) + "timeout 30 " + program, dir_);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("morvane: there is no display"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--record"), std::string::npos) << result.err;
}

TEST_F(Program, TheRunCommandWithoutADisplayRecordsTheShowInstead) {
    if (console_display_possible()) GTEST_SKIP() << "this machine has a console display";
    std::string command = std::string(without_display) + "MORVANE_PROGRAM=" + program + " bash " +
                          MORVANE_SOURCE_DIR + "/tools/run.sh --until 0.5";
    Result result = run(command, dir_);
    std::string said = result.out + result.err;
    EXPECT_EQ(result.status, 0) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    std::string video = dir_ + "/morvane.mp4";
    EXPECT_NE(said.find(video), std::string::npos) << "tells where the video is: " << said;
    EXPECT_NE(said.find("mpv"), std::string::npos) << "tells how to watch it: " << said;
    test::Decoded decoded = test::decode(video);
    ASSERT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.frames.size(), 30u);
}

}  // namespace
