/*
 * Turns argv into a CommandLine and supplies the help and version texts. The parser pulls one
 * option after another from Reader, which holds the place in argv and a value still attached by
 * "=". Faults within an option are reported as it is read, while rules between options wait until
 * the loop is over, because options may come in any order. An offline run is last measured against
 * the song's length. Refusals travel as false with a reason in `error`.
 */
#include "offline/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>

#include "standin/backend.h"
#include "offline/recorder.h"

namespace platform {

namespace {

// A window far larger than any screen would only fail somewhere in the
// desktop's depths.
constexpr int largest_window = 16;

// The strict comparison refuses a name that is nothing but the ending: ".png" fails, "a.PNG"
// passes, as case is ignored.
bool ends_with(const std::string& text, const char* end) {
    size_t n = std::strlen(end);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

// An empty text would leave `end` on the terminator and pass as 0, hence the first test. "5s"
// stops at the s and fails; strtod also accepts "inf" and "nan", which isfinite turns away.
// `seconds` is overwritten even on failure.
bool read_seconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(seconds) && seconds >= 0;
}

// %g keeps six significant digits and drops trailing zeros, so 90.0 reads "90" in a message.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// strtoll clamps a number out of range and tells of it through errno alone, which success does not
// reset; so it is cleared first. In base 10, "0x10" stops at the x and is refused. Negative
// numbers pass; callers set their own range.
bool read_integer(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == 0 && errno == 0;
}

// Reads one option at a time; the values of an option come after it, the
// first of them also as --option=value.
class Reader {
public:
    Reader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // Splits at the first "=": "--scale=3" yields "--scale" with "3" attached. Short options are
    // not split, so "-h=1" stays whole. An attached value nobody took is dropped here, so
    // value_left_over() must be asked before the next call.
    bool next(std::string& option) {
        if (++at_ >= argc_) return false;
        option = argv_[at_];
        attached_.reset();
        if (size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            // The value is copied out before resize cuts it off the option.
            attached_ = option.substr(equals + 1);
            option.resize(equals);
        }
        return true;
    }

    // The following argument is taken whatever it looks like, so "--seed -5" works. Called twice,
    // it serves an option with two values: "--shot=2 a.png" gives "2", then "a.png".
    bool value(std::string& out) {
        if (attached_) {
            out = *attached_;
            attached_.reset();
            return true;
        }
        if (at_ + 1 >= argc_) return false;
        out = argv_[++at_];
        return true;
    }

    // The value given as --option=value, for an option whose value may be left out.
    bool attached_value(std::string& out) {
        // The next argument is left alone: in "--window 2" the 2 is read as an argument of its own
        // and refused.
        if (!attached_) return false;
        out = *attached_;
        attached_.reset();
        return true;
    }

    bool value_left_over() const { return attached_.has_value(); }

private:
    int argc_;
    const char* const* argv_;
    // Index of the argument last consumed; starting at 0, it makes the first next() skip the
    // program's name.
    int at_ = 0;
    // Distinguishes no "=" from an empty value: "--silent=" still counts as having one.
    std::optional<std::string> attached_;
};

}  // namespace

// `line` is filled as options are read, so after a false return it may be partly set.
bool parse_command_line(int argc, const char* const* argv, CommandLine& line, std::string& error) {
    Reader reader(argc, argv);
    std::string option, value, second;
    bool scale_given = false, from_given = false, until_given = false;
    auto refuse = [&](const std::string& why) {
        error = why;
        return false;
    };
    // After --help or --version only a stray argument still counts.
    auto fail = [&](const std::string& why) { return line.help || line.version || refuse(why); };
    while (reader.next(option)) {
        if (option == "--help" || option == "-h" || option == "--version") {
            if (reader.value_left_over()) return fail(option + " takes no value after =");
            // The first of the two wins: "--version --help" sets version alone.
            if (!line.help && !line.version) (option == "--version" ? line.version : line.help) = true;
            continue;
        }
        if (option == "--record") {
            if (!reader.value(value)) return fail("--record needs a file name (a .mp4 or .mkv video)");
            if (!line.run.video.empty()) return fail("--record is given twice");
            if (!is_video_name(value)) return fail("--record " + value + ": the name must end in .mp4 or .mkv");
            line.run.video = value;
        } else if (option == "--shot") {
            // The order of the two reads matters: the moment comes before the file.
            if (!reader.value(value) || !reader.value(second)) return fail("--shot needs SECONDS and a FILE.png");
            double seconds;
            if (!read_seconds(value, seconds)) return fail("--shot " + value + ": SECONDS must be a number, 0 or more");
            if (!ends_with(second, ".png"))
                return fail("--shot " + value + " " + second + ": the name must end in .png");
            line.run.shots.push_back({seconds, second});
        } else if (option == "--silent") {
            line.silent = true;
        } else if (option == "--window") {
            long long scale = 0;
            // Without a value, scale stays 0, the mark for the largest fit; "--window=0" is
            // refused, so 0 cannot be typed.
            if (reader.attached_value(value) && (!read_integer(value, scale) || scale < 1 || scale > largest_window))
                return fail("--window=N needs a whole number from 1 to " + std::to_string(largest_window));
            line.window = static_cast<int>(scale);
        } else if (option == "--seed") {
            long long seed;
            if (!reader.value(value) || !read_integer(value, seed)) return fail("--seed needs a whole number");
            line.run.seed = seed;
        } else if (option == "--scale") {
            long long scale;
            if (!reader.value(value) || !read_integer(value, scale) || scale < 1 || scale > Recorder::largest_scale)
                return fail("--scale needs a whole number from 1 to " + std::to_string(Recorder::largest_scale));
            line.run.scale = static_cast<int>(scale);
            scale_given = true;
        } else if (option == "--from" || option == "--until") {
            double seconds;
            if (!reader.value(value) || !read_seconds(value, seconds))
                return fail(option + " needs SECONDS, a number 0 or more");
            (option == "--from" ? line.run.from_seconds : line.run.until_seconds) = seconds;
            (option == "--from" ? from_given : until_given) = true;
        } else if (option.rfind("-", 0) == 0 && option.size() > 1) {
            // A lone "-" goes to the branch below, which refuses even after --help.
            return fail("unknown option " + option);
        } else {
            return refuse("unexpected argument " + option + " (the show takes options only)");
        }
        // Catches "--silent=1"; options that read their value have emptied it by now.
        if (reader.value_left_over()) return fail(option + " takes no value after =");
    }
    if (line.help || line.version) return true;
    // With several given, the message names --scale first, then --from. A --shot run without
    // --record is refused here too.
    if ((scale_given || from_given || until_given) && line.run.video.empty())
        return fail(std::string(scale_given ? "--scale" : from_given ? "--from" : "--until") + " goes with --record");
    if (line.silent && line.offline())
        return fail("--silent is for the show on the display (a recording needs no sound device)");
    // Equal moments are refused as well, since nothing would lie between them.
    if (until_given && line.run.until_seconds <= line.run.from_seconds) return fail("--until must come after --from");
    // The song's length is asked for offline runs alone, and turned from milliseconds into
    // seconds.
    return !line.offline() || fits_the_show(line.run, song_length_ms() / 1000.0, error);
}

// A moment equal to the length is already too late: 120 fails in a show of 120 seconds. --until is
// not checked, so it may lie beyond the end.
bool fits_the_show(const OfflineRun& run, double show_seconds, std::string& error) {
    if (show_seconds <= 0) return true;
    char end[64];
    std::snprintf(end, sizeof end, ": the show is over by %.1f seconds", show_seconds);
    if (!run.video.empty() && run.from_seconds >= show_seconds) {
        error = "--from " + number(run.from_seconds) + end;
        return false;
    }
    // Shots are tried in the order given, and the first one too late is reported.
    for (const Shot& shot : run.shots)
        if (shot.seconds >= show_seconds) {
            error = "--shot " + number(shot.seconds) + " " + shot.path + end;
            return false;
        }
    return true;
}

// The scale range "1 to 6" is plain text here and must be changed along with
// Recorder::largest_scale.
std::string usage_text() {
    return R"(Usage: morvane [OPTION]...
Shows morvane, a real-time intro, full-screen with its soundtrack: a sunrise,
a picture, the title's fire tunnel, and a zoom into the Mandelbrot set that
the cursor keys steer. Escape ends a scene (before the zoomer, the whole
show); closing the window ends the show. It plays its soundtrack on the
sound device, and stops with a box where there is none:
  --silent              run without a sound device, in silence, keeping the
                        soundtrack's pace
  --window[=N]          show it in a window instead, N times 640x480 (every
                        pixel a crisp NxN block); without N, the largest that
                        fits the desktop
Alt+Enter or F11 switches between full screen and a window at any moment.

Without a display, the show can be recorded or pictured instead, in virtual
time, without a window and faster than it plays:
  --record FILE         the whole show into a video with its sound at 60
                        frames a second: FILE.mp4 (H.264 and AAC) or FILE.mkv
                        (lossless: H.264 in RGB and FLAC)
  --scale N             enlarge the video N times, every pixel a crisp block
                        (1 to 6; 1 is 640x480)
  --from SECONDS        record from this moment of the show on
  --until SECONDS       record up to this moment only
  --shot SECONDS FILE   save the frame shown at this moment as a PNG picture;
                        give it again for more moments
  --seed N              the same random choices on every run with the same N
                        (a recording is then the same frame for frame)
  -h, --help            show this help and end
      --version         show the version and end

Exit status: 0 when the show ended (by itself, by Escape or by closing its
window), 1 after a failure, 2 for a command line it cannot use. A recording
or a --shot run ended early by Ctrl-C exits with 130, by SIGTERM with 143, as
a shell counts them; the video keeps what was recorded up to then.
)";
}

// The literals are joined at compile time, so MORVANE_VERSION must itself be a string literal.
std::string version_text() { return "morvane " MORVANE_VERSION "\n"; }

}  // namespace platform
