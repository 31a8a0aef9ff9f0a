#include "entry/fresh_start.h"

#include <cstdlib>
#include <new>

#include "base/show.h"
#include "base/stopwatch.h"
#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "letters/letter_display.h"
#include "scenes/sunrise.h"
#include "scenes/title.h"
#include "zoomer/frame.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"

// The display is gone already, and every surface pointer with it.
void start_afresh() {
    pixel_565 = false;
    key_colour = 0;
    failure_reported = false;

    abort_flag = false;
    escape_flag = false;
    cursor_managed = false;
    precalc_done = false;
    main_window = nullptr;
    window_in_front = true;
    count_looks_afresh();
    restart_precalc();

    view_depth = view_angle = depth_speed = angle_speed = 0;
    depth_offset = angle_offset = 0;
    magnification = 0;
    palette_index = 0;
    red_band = green_band = blue_band = 0;
    bar_particle_count = 0;
    bar_band.reset();
    scene_clock = Stopwatch();

    // The generator as a process starts with it, before the letters draw
    // from it as they are made.
    std::srand(1);
    letter_display.~LetterDisplay();
    new (&letter_display) LetterDisplay;
}
