// Test programs and benchmarks run the stand-in on the virtual-time backend
// from before their first test, as the program's main chooses a backend
// before WinMain.
#include "backends/virtual_time/virtual_time.h"

namespace {
// Before the program's own static objects: its stopwatch reads the
// performance counter as it is made.
struct Installer {
    Installer() { virtual_time::install(); }
} installer __attribute__((init_priority(101)));
}  // namespace
