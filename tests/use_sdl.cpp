// Test programs and benchmarks of the SDL backend run the stand-in on it from
// before their first test, as the program's main chooses a backend before
// WinMain.
#include "backends/sdl/sdl_backend.h"

namespace {
// Before the program's own static objects: its stopwatch reads the
// performance counter as it is made.
struct Installer {
    Installer() { platform::use_backend(platform::sdl_backend()); }
} installer __attribute__((init_priority(101)));
}  // namespace
