// The program's command line on systems where it has one: the show on the
// display by default; --record and --shot run it offline instead.
#pragma once

#include <optional>
#include <string>

#include "offline/offline_run.h"

namespace platform {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool silent = false;  // the show on the display without a sound device
    // The show in a window, this many times the picture; 0 for the largest
    // that fits the desktop. A run offline has no window and pays it no heed.
    std::optional<int> window;
    OfflineRun run;  // its seed counts for the show on the display too

    bool offline() const { return !run.video.empty() || !run.shots.empty(); }
};

// False, with a one-line reason in `error`, for a command line that makes no
// sense. After --help and --version nothing counts but a stray argument.
bool parse_command_line(int argc, const char* const* argv, CommandLine& line, std::string& error);

// False, with a one-line reason, for a recording that would begin, or a
// picture of a moment, where a show `show_seconds` long is over (its song's
// length: the show ends a little before its song). Without a length, true.
bool fits_the_show(const OfflineRun& run, double show_seconds, std::string& error);

std::string usage_text();
std::string version_text();

}  // namespace platform
