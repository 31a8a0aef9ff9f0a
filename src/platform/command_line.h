// The program's command line on systems where it has one: the show on the
// display by default; --record and --shot run it offline instead.
#pragma once

#include <string>

#include "platform/offline_run.h"

namespace platform {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool silent = false;  // the show on the display without a sound device
    OfflineRun run;  // its seed counts for the show on the display too

    bool offline() const { return !run.video.empty() || !run.shots.empty(); }
};

// False, with a one-line reason in `error`, for a command line that makes no
// sense. --help and --version end the reading where they stand.
bool parse_command_line(int argc, const char* const* argv, CommandLine& line, std::string& error);

std::string usage_text();
std::string version_text();

}  // namespace platform
