// The program's state as a fresh process has it, for the tests and the
// benchmarks that run the program more than once in one process.
#pragma once

#include <cstdlib>
#include <new>

#include "display/display.h"
#include "display/errors.h"
#include "letters/letter_display.h"
#include "backends/virtual_time/virtual_time.h"
#include "scenes/title.h"
#include "shell/shell.h"
#include "zoomer/frame.h"
#include "zoomer/view.h"

namespace test {

// Everything as at the start of the process: display closed, flags clear,
// the virtual-time backend fresh, the view at rest.
inline void reset_program() {
    ReleaseDirectDraw();
    virtual_time::reset();
    back_surface = nullptr;
    pixel_565 = false;
    abort_flag = false;
    failure_reported = false;
    escape_flag = false;
    cursor_managed = false;
    precalc_done = false;
    main_window = nullptr;
    view_depth = view_angle = depth_speed = angle_speed = 0;
    depth_offset = angle_offset = 0;
    magnification = 0;
    red_band = green_band = blue_band = 0;
    palette_index = 0;
    // The generator as a fresh process has it, before the letters draw from it.
    std::srand(1);
    letter_display.~LetterDisplay();
    new (&letter_display) LetterDisplay;
}

}  // namespace test
