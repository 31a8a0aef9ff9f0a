// The program's state as a fresh process has it, for the tests and the
// benchmarks that run the program more than once in one process.
#pragma once

#include <windows.h>

#include "backends/virtual_time/virtual_time.h"
#include "display/display.h"
#include "display/errors.h"
#include "letters/letter_display.h"
#include "scenes/title.h"
#include "shell/shell.h"
#include "zoomer/frame.h"
#include "zoomer/view.h"

namespace test {

// Everything as at the start of the process: the program's own state, and
// the virtual-time backend fresh.
// The display goes before the backend's objects do, and the program's state
// comes back on the backend's fresh clock.
inline void reset_program() {
    ReleaseDirectDraw();
    virtual_time::reset();
    start_afresh();
}

}  // namespace test
