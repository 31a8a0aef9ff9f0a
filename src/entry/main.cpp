// The process entry on systems without WinMain of their own: the command
// line, then the show on the display (SDL) or offline in virtual time.
#include <windows.h>

#include <cstdio>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "backends/virtual_time/virtual_time.h"
#include "kit/silent_output.h"
#include "standin/calendar.h"
#include "offline/command_line.h"

namespace {

// The desktop's backend unless the command line asks for a run in virtual
// time; chosen before the program's own static objects are made, since its
// stopwatch reads the performance counter as it is made.
struct DesktopFirst {
    DesktopFirst() { platform::use_backend(platform::sdl_backend()); }
} desktop_first __attribute__((init_priority(101)));

}  // namespace

int main(int argc, char** argv) {
    platform::CommandLine line;
    std::string error;
    if (!platform::parse_command_line(argc, argv, line, error)) {
        std::fprintf(stderr, "morvane: %s (see morvane --help)\n", error.c_str());
        return 2;
    }
    if (line.help || line.version) {
        std::fputs((line.help ? platform::usage_text() : platform::version_text()).c_str(), stdout);
        return 0;
    }
    if (line.offline()) {
        virtual_time::install();
        line.run.progress = true;
        return platform::run_offline(line.run);
    }
    if (line.run.seed) platform::seed_calendar(*line.run.seed);
    silent_output::choose(line.silent);
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
}
