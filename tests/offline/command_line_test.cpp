// The program's command line: what it reads, what it refuses, and the real
// program's answers and exit statuses; the run command without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "offline/command_line.h"
#include "offline/decoded.h"
#include "standin/backend.h"

namespace {

// Checks the command line at two levels. The CommandLine tests hand argument lists to
// platform::parse_command_line through this helper, which puts the program's name in front, and
// look at the filled struct or the error text. The Program tests run the built executable through
// a shell in a temporary folder of their own, and run() returns its exit status, output and
// errors. Where a run records a video, the file is decoded again and its frames are counted at 60
// a second.
bool parse(std::vector<const char*> args, platform::CommandLine& line, std::string& error) {
    args.insert(args.begin(), "morvane");
    return platform::parse_command_line(int(args.size()), args.data(), line, error);
}

TEST(CommandLine, ReadsTheOptionsAsGiven) {
    platform::CommandLine line;
    std::string error;
    // Covers both spellings of a value, after = and as the next argument. It also covers a
    // negative number that must not pass for an option, file endings in capitals, and --shot=80,
    // where the second value still comes from the next argument.
    ASSERT_TRUE(parse({"--record", "show.MP4", "--scale=3", "--seed", "-12", "--shot", "2.5", "a.png", "--shot=80",
                       "b.PNG", "--from", "10", "--until=20.5"},
                      line, error))
        << error;
    EXPECT_TRUE(line.offline());
    EXPECT_EQ(line.run.video, "show.MP4");
    EXPECT_EQ(line.run.scale, 3);
    EXPECT_EQ(line.run.seed, -12);
    ASSERT_EQ(line.run.shots.size(), 2u);
    // Exact comparison works because 2.5 and 20.5 have exact binary forms.
    EXPECT_EQ(line.run.shots[0].seconds, 2.5);
    EXPECT_EQ(line.run.shots[0].path, "a.png");
    EXPECT_EQ(line.run.shots[1].seconds, 80);
    EXPECT_EQ(line.run.from_seconds, 10);
    EXPECT_EQ(line.run.until_seconds, 20.5);

    platform::CommandLine plain;
    ASSERT_TRUE(parse({"--seed", "5"}, plain, error));
    EXPECT_FALSE(plain.offline()) << "a seed alone is for the show on the display";

    platform::CommandLine help;
    // An unknown option after --help goes unread, but a stray plain argument there is still
    // refused, as the table of refusals below shows.
    ASSERT_TRUE(parse({"--help", "--no-such-option"}, help, error)) << "the reading ends at --help";
    EXPECT_TRUE(help.help);
}

// --window's enlargement is optional and comes only after =: a number after
// a space is an argument of its own. A run offline has no window to make.
TEST(CommandLine, WindowTakesItsEnlargementAfterEquals) {
    struct Case {
        std::vector<const char*> args;
        // Three states: no value when the option is absent, 0 when it is given bare, and N when an
        // enlargement follows.
        std::optional<int> window;
    };
    // The last --window wins, so a bare one after --window=2 goes back to 0. With --record the
    // value is still stored.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--window"}, 0},
        {{"--window=3", "--silent"}, 3},
        {{"--window=2", "--window"}, 0},
        {{"--record", "a.mp4", "--window=2"}, 2},
        {{"--window", "--shot", "1", "a.png"}, 0},
    };
    for (const Case& c : cases) {
        platform::CommandLine line;
        std::string error;
        ASSERT_TRUE(parse(c.args, line, error)) << error;
        EXPECT_EQ(line.window, c.window) << (c.args.empty() ? "nothing" : c.args[0]);
    }
    platform::CommandLine line;
    std::string error;
    // The 2 is not taken as the enlargement, so it is left over as a plain argument, and those are
    // refused.
    EXPECT_FALSE(parse({"--window", "2"}, line, error));
    EXPECT_EQ(error, "unexpected argument 2 (the show takes options only)");
}

// --silent runs the show on the display without a sound device; a run in
// virtual time opens none anyway, and takes it for a mistake.
TEST(CommandLine, SilentIsForTheShowOnTheDisplay) {
    platform::CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--silent", "--seed", "3"}, line, error)) << error;
    EXPECT_TRUE(line.silent);
    EXPECT_FALSE(line.offline());
    // The clash is tried with --silent before and after the offline option, as it must be found
    // whatever the order.
    for (std::vector<const char*> args : {std::vector<const char*>{"--silent", "--record", "a.mp4"},
                                          std::vector<const char*>{"--shot", "1", "a.png", "--silent"}}) {
        platform::CommandLine offline;
        EXPECT_FALSE(parse(args, offline, error));
        // Position 0 means the message begins with these words.
        EXPECT_EQ(error.find("--silent is for the show on the display"), 0u) << error;
    }
    EXPECT_FALSE(parse({"--silent=yes"}, line, error));
    EXPECT_EQ(error, "--silent takes no value after =");
}

TEST(CommandLine, RefusesWhatItCannotUseWithOneLine) {
    struct Case {
        std::vector<const char*> args;
        // A fragment that must occur somewhere in the message, so the wording around it may
        // change.
        const char* said;
    };
    // Includes values that a plain number conversion would let through: nan and -1 as seconds, 2.5
    // as a scale, and a seed of twenty digits, too large for 64 bits. The times of 265.9 and 300
    // lie past the 265.8 seconds named in the message.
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
        {{"--window=0"}, "--window=N needs a whole number from 1 to 16"},
        {{"--window=17"}, "--window=N needs a whole number from 1 to 16"},
        {{"--window=x"}, "--window=N needs a whole number from 1 to 16"},
        {{"--window="}, "--window=N needs a whole number from 1 to 16"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--version", "extra"}, "unexpected argument extra"},
        {{"--help", "--seed", "1", "extra"}, "unexpected argument extra"},
        {{"--record", "a.mp4", "--from", "300"}, "--from 300: the show is over by 265.8 seconds"},
        {{"--record", "a.mp4", "--from", "265.9", "--until", "300"}, "the show is over by"},
        {{"--shot", "1", "a.png", "--shot", "300", "b.png"}, "--shot 300 b.png: the show is over by"},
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
    // The exit status, or -1 if the shell did not end by exiting.
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the tests.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command in `dir`, its output and errors kept apart.
Result run(const std::string& command, const std::string& dir) {
    std::string out = dir + "/stdout", err = dir + "/stderr";
    // The redirections belong to the last simple command in the string, so `command` should be a
    // single one: in a pipeline or list, the earlier parts would write to the test's own output.
    // Each run in the same folder overwrites both files, which is why they are read into the
    // Result at once.
    int status = std::system(("cd '" + dir + "' && " + command + " >'" + out + "' 2>'" + err + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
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
    EXPECT_NE(help.out.find("--window[=N]"), std::string::npos);
    EXPECT_NE(help.out.find("Alt+Enter"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Result version = run(program + " --version", dir_);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvane ", 0), 0u) << version.out;

    // These follow the shell's custom of 128 plus the signal number: 2 for Ctrl-C gives 130, 15
    // for SIGTERM gives 143.
    EXPECT_NE(help.out.find("130"), std::string::npos) << "tells the status after Ctrl-C";
    EXPECT_NE(help.out.find("143"), std::string::npos) << "tells the status after SIGTERM";

    // Each string is pasted into the shell command, so "--shot 1" arrives as two arguments.
    for (const char* bad : {"--bogus", "--record show.gif", "--shot 1", "extra", "--version extra", "--window=0",
                            "--window=x", "--window="}) {
        Result refused = run(program + " " + bad, dir_);
        EXPECT_EQ(refused.status, 2) << bad;
        // A refusal goes to the error stream alone, so a caller that reads the output gets
        // nothing.
        EXPECT_EQ(refused.out, "") << bad;
        EXPECT_EQ(refused.err.rfind("morvane: ", 0), 0u) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
}

// Runs that cannot begin, or would hold nothing of the show: refused with
// one line, and no file left behind.
TEST_F(Program, RefusesOutputsItCannotWriteAndRangesPastTheShowBeforeWritingAnything) {
    // Takes the name that the last case tries to record to, so that opening the file fails.
    std::filesystem::create_directory(dir_ + "/folder.mkv");
    // The show ends half a second before its song; the song's length is
    // known before the run, the show's end only from one.
    std::string after_the_end = std::to_string(platform::song_length_ms() / 1000.0 - 0.1);
    // Status 2 is for a range past the show, 1 for an output that cannot be written; not_left
    // names files that must not exist afterwards, including those of outputs that could have been
    // written.
    struct Case {
        std::string args;
        int status;
        std::string said;
        std::vector<const char*> not_left;
    };
    // The time 0.1 seconds before the song's end falls in the half second after the show is over.
    // It gets past the check on the arguments and is refused by the run itself, so this case
    // expects "the show ended at".
    const Case cases[] = {
        {"--record a.mp4 --from 300", 2, "--from 300: the show is over by", {"a.mp4"}},
        {"--record a.mkv --from " + after_the_end, 2, "the show ended at", {"a.mkv"}},
        {"--shot 300 a.png", 2, "--shot 300 a.png: the show is over by", {"a.png"}},
        {"--shot 1 no/a.png", 1, "cannot write no/a.png: No such file or directory", {}},
        {"--shot 1 a.png --shot 2 no/b.png", 1, "cannot write no/b.png: No such file or directory", {"a.png"}},
        {"--record v.mp4 --shot 1 no/b.png", 1, "cannot write no/b.png: No such file or directory", {"v.mp4"}},
        {"--record folder.mkv", 1, "cannot write folder.mkv: Is a directory", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result result = run(program + " " + c.args, dir_);
        EXPECT_EQ(result.status, c.status);
        // The progress of a run shows above the last line.
        size_t last_line = result.err.rfind('\n', result.err.size() - 2) + 1;
        // The search for the last line starts at size - 2 to step over the final newline. In
        // "a\nmorvane: x\n", 13 characters long, it finds the newline at 1, so the line begins at
        // 2. With a single line nothing is found, and npos + 1 wraps to 0.
        EXPECT_EQ(result.err.compare(last_line, 9, "morvane: "), 0) << result.err;
        EXPECT_NE(result.err.find(c.said, last_line), std::string::npos) << result.err;
        // One line in total means no progress was printed, so the output was found unwritable
        // before the run began.
        if (c.status == 1) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "not even started";
        }
        for (const char* name : c.not_left) EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + name)) << name;
    }
}

// The progress's "m:ss.t / m:ss.t": where the recording is, of how long.
std::vector<std::pair<std::string, std::string>> progress_of(const std::string& said) {
    std::vector<std::pair<std::string, std::string>> seen;
    std::istringstream lines(said);
    std::string line, bar, at, slash, of;
    while (std::getline(lines, line))
        if (std::istringstream words(line); line.rfind("recording [", 0) == 0) {
            // The first two words, "recording" and the bar, are read into the same string and
            // dropped. From "recording [##] 0:01.0 / 0:02.0" this keeps 0:01.0 and 0:02.0; a line
            // with too few words is passed over.
            if (words >> bar >> bar >> at >> slash >> of) seen.push_back({at, of});
        }
    return seen;
}

TEST_F(Program, TheProgressEndsWithTheRangeItRecords) {
    // The second range asks for more than the show has, so its total must shrink to what is really
    // recorded instead of counting up to 300.
    for (const char* range : {"--until 2", "--from 263 --until 300"}) {
        Result result = run(program + " --record a.mkv " + range, dir_);
        ASSERT_EQ(result.status, 0) << result.err;
        auto seen = progress_of(result.err);
        ASSERT_FALSE(seen.empty()) << result.err;
        // m:ss.t compares as text while the minutes have one digit.
        for (const auto& [at, of] : seen) EXPECT_LE(at, of) << range << ": " << at << " / " << of;
        test::Decoded video = test::decode(dir_ + "/a.mkv");
        char length[16];
        // The expected time comes from the frames in the file: 120 frames are 2.0 seconds, padded
        // to "0:02.0". The fixed minute of 0 holds for clips under a minute, as both ranges are.
        std::snprintf(length, sizeof length, "0:%04.1f", video.frames.size() / 60.0);
        EXPECT_EQ(seen.back().first, length) << range;
        EXPECT_EQ(seen.back().second, length) << range;
    }
}

// A prefix for a shell command: env drops the variables that lead to a display and selects SDL's
// dummy sound driver. Further NAME=value settings may follow it before the program's name.
const char* without_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ";

// SDL can draw straight to the console through such a device, even with the display variables
// unset, so the tests that expect no display skip themselves where it exists.
bool console_display_possible() { return std::filesystem::exists("/dev/dri/card0"); }

TEST_F(Program, WithoutADisplaySaysSoAndEndsWithStatusOne) {
    if (console_display_possible()) GTEST_SKIP() << "this machine has a console display";
    // The time limit keeps a program that does start a show from blocking the tests; timeout then
    // returns 124, which fails the check for status 1.
    Result result = run(std::string(without_display) + "timeout 30 " + program, dir_);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("morvane: there is no display"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--record"), std::string::npos) << result.err;
}

TEST_F(Program, TheRunCommandWithoutADisplayRecordsTheShowInstead) {
    if (console_display_possible()) GTEST_SKIP() << "this machine has a console display";
    // MORVANE_PROGRAM comes after env's own settings and so reaches the script as an environment
    // variable, naming the executable under test.
    std::string command = std::string(without_display) + "MORVANE_PROGRAM=" + program + " bash " + MORVANE_SOURCE_DIR +
                          "/tools/run.sh --until 0.5";
    Result result = run(command, dir_);
    // Output and errors are joined, so the checks below hold whichever stream a message uses.
    std::string said = result.out + result.err;
    EXPECT_EQ(result.status, 0) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    std::string video = dir_ + "/morvane.mp4";
    EXPECT_NE(said.find(video), std::string::npos) << "tells where the video is: " << said;
    EXPECT_NE(said.find("mpv"), std::string::npos) << "tells how to watch it: " << said;
    test::Decoded decoded = test::decode(video);
    ASSERT_TRUE(decoded.opened);
    // Half a second at 60 frames a second, which shows that the script passed --until on to the
    // program.
    EXPECT_EQ(decoded.frames.size(), 30u);
}

// FFmpeg's libraries, with the hundred and fifty they bring, took longer to
// load than the show may take to its first frame: the program starts
// without them and loads them when it first records.
TEST_F(Program, StartsWithoutFFmpegAndLoadsItToRecord) {
    Result needed = run("readelf -d " + program, dir_);
    ASSERT_EQ(needed.status, 0) << needed.err;
    // Proves that the listing really holds library names; without it, an empty listing would pass
    // the check for libav below.
    EXPECT_NE(needed.out.find("libSDL2"), std::string::npos) << "the listing names the libraries: " << needed.out;
    // The prefix covers libavcodec, libavformat and libavutil alike. Just the libraries linked at
    // build time are listed, so one loaded while running does not appear.
    EXPECT_EQ(needed.out.find("libav"), std::string::npos) << needed.out;

    // The other half of the claim: recording still works although nothing was linked, and 0.2
    // seconds give 12 frames.
    Result recorded = run(std::string(without_display) + program + " --record short.mp4 --until 0.2", dir_);
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    test::Decoded decoded = test::decode(dir_ + "/short.mp4");
    ASSERT_TRUE(decoded.opened);
    EXPECT_EQ(decoded.frames.size(), 12u);
}

}  // namespace
