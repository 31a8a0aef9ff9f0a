// The process entry in a web page: the backend, then the show each time the
// viewer asks for it. The page hands over the options of its address as a
// command line (?seed=N as --seed N, ?silent as --silent); nothing else
// is read. Each run after the first starts from the program's state as a
// fresh process has it, the tables it computes anyway aside.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "backends/web/web_backend.h"
#include "kit/silent_output.h"
#include "entry/fresh_start.h"
#include "standin/calendar.h"

int main(int argc, char** argv) {
    std::optional<long long> seed;
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoll(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--silent") == 0)
            silent = true;
    }
    platform::use_backend(platform::web_backend());
    silent_output::choose(silent);
    for (bool first = true;; first = false) {
        web::wait_for_start();
        if (!first) {
            // The show's end released the display already (its shut-down,
            // or the report of a failure).
            platform::reset_shared_state();
            start_afresh();
        }
        // Every run with a seed is the same run.
        if (seed) platform::seed_calendar(*seed);
        int status = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
        web::show_ended(status);
    }
}
