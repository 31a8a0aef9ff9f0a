// The process entry of the Windows build: the command line, then WinMain.
// Without options the show takes the screen as it always has; `--window[=N]`
// starts it in a window. What it cannot use it says in a box, as a Windows
// program does (there is no console to write to), and ends with status 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "windows/windowed_ddraw.h"

namespace {

constexpr char box_title[] = "morvane";
// A window far larger than any screen would only fail somewhere in the
// display's set-up.
constexpr int largest_window = 16;
constexpr char usage[] =
    "Usage: morvane.exe [--window[=N]]\n\n"
    "Shows morvane full-screen with its soundtrack.\n"
    "  --window      in a window instead, the largest whole multiple of 640x480 that fits the desktop\n"
    "  --window=N    in a window N times 640x480, every pixel a crisp NxN block (1 to 16)\n\n"
    "Alt+Enter or F11 switches between full screen and a window at any moment.";

// The box's text goes to standard error too, where a console or a log
// listens.
int refuse(const std::string& what) {
    std::string text = what + "\n\n" + usage;
    std::fprintf(stderr, "morvane: %s\n", what.c_str());
    MessageBoxA(nullptr, text.c_str(), box_title, MB_ICONERROR | MB_OK);
    return 2;
}

bool read_scale(const char* text, int& scale) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > largest_window) return false;
    scale = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<int> window;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--window") {
            window = 0;
        } else if (option.rfind("--window=", 0) == 0) {
            int scale = 0;
            if (!read_scale(argv[i] + 9, scale))
                return refuse("--window=N needs a whole number from 1 to " + std::to_string(largest_window) + ".");
            window = scale;
        } else if (option == "--help" || option == "-h" || option == "/?") {
            MessageBoxA(nullptr, usage, box_title, MB_ICONINFORMATION | MB_OK);
            return 0;
        } else {
            return refuse("Unknown option: " + option);
        }
    }
    if (window) windowed_ddraw::start_in_a_window(*window);
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
}
