// The process entry on systems without WinMain of their own: the command
// line, then the show on the display (SDL) or offline in virtual time.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/backend_choice.h"
#include "platform/calendar.h"
#include "platform/command_line.h"
#include "platform/silent_output.h"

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
        platform::use_virtual_backend();
        line.run.progress = true;
        return platform::run_offline(line.run);
    }
    if (line.run.seed) platform::seed_calendar(*line.run.seed);
    platform::play_silently(line.silent);
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
}
