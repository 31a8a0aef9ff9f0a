// The process entry on systems without WinMain of their own: the command
// line, the backend, then the show on the display (SDL) or offline in
// virtual time. Nothing before main needs a backend: the stand-in answers
// the program's static objects itself.
#include <windows.h>

#include <cstdio>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "backends/virtual_time/virtual_time.h"
#include "kit/silent_output.h"
#include "standin/calendar.h"
#include "offline/command_line.h"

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
    // The backend: virtual time for a run offline, the desktop otherwise.
    if (line.offline()) {
        virtual_time::install();
        line.run.progress = true;
        return platform::run_offline(line.run);
    }
    platform::use_backend(platform::sdl_backend());
    if (line.window) sdl::show_in_a_window(*line.window);
    if (line.run.seed) platform::seed_calendar(*line.run.seed);
    silent_output::choose(line.silent);
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
}
