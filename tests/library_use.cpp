// A program of its own over the program's libraries, as a newcomer would
// write one: its static objects (and the program's stopwatch) are made
// before any backend is chosen, the first line of main chooses virtual time,
// and the sunrise runs from its first still frame to its last bar frame.
#include <windows.h>

#include <cstdio>

#include "backends/virtual_time/virtual_time.h"
#include "base/stopwatch.h"
#include "display/display.h"
#include "scenes/sunrise.h"
#include "shell/shell.h"

namespace {

Stopwatch made_before_main;

bool check(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "library_use: %s\n", what);
    return ok;
}

bool lit(const std::vector<uint16_t>& screen, int top, int bottom) {
    for (int i = top * screen_width; i < bottom * screen_width; ++i)
        if (screen[i] != 0) return true;
    return false;
}

}  // namespace

int main() {
    virtual_time::install();
    made_before_main.reset();

    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.lpszClassName = "library use";
    RegisterClassA(&window_class);
    main_window = CreateWindowExA(0, "library use", "library use", 0, 0, 0, screen_width, screen_height, nullptr,
                                  nullptr, nullptr, nullptr);
    bool ok = check(main_window != nullptr, "no window") && check(InitDirectDraw(main_window) == 0, "no display") &&
              check(!init_sunrise(), "the sunrise could not be set up") &&
              check(!sunrise_scene(), "the sunrise ended before its bars did");
    if (ok) {
        auto screen = virtual_time::screen();
        ok = check(lit(screen, 0, sun_height), "no sunrise on screen") &&
             check(lit(screen, bar_band_top, bar_band_top + bar_band_height), "no lettering under it") &&
             check(made_before_main.elapsed() > 11'000, "the scene took less than its eleven seconds");
    }
    free_sunrise();
    ReleaseDirectDraw();
    return ok ? 0 : 1;
}
