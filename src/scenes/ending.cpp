#include "scenes/ending.h"

#include <algorithm>
#include <new>

#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "scenes/picture_drop.h"
#include "base/show.h"
#include "base/stopwatch.h"

namespace {

constexpr int end_width = screen_width / 2;
constexpr int end_height = screen_height / 2;
constexpr int screen_pixels = screen_width * screen_height;

constexpr int end_pictures[] = {133, 134, 135};
constexpr int32_t hold_until_ms = 7250;
constexpr int32_t last_hold_until_ms = 14500;

// The picture on screen, kept until the ending is over to show it again
// after a switch away.
PictureBuffer shown;

// Runs the picture's frames and holds it; true when interrupted.
bool unroll_and_hold(const uint16_t* picture) {
    PictureDrop drop(picture);
    scene_clock.reset();
    while (!drop.step(scene_clock.elapsed())) {
        poll_messages();
        if (scene_interrupted()) return true;
    }
    while (scene_clock.elapsed() < hold_until_ms) {
        poll_messages();
        if (scene_interrupted()) return true;
        drop.keep_shown();
    }
    return false;
}

// Both buffers then hold the frame on screen, and the picture unrolls over
// it whichever buffer comes next; after a restore both are black.
bool copy_screen_to_back() {
    if (FrameStart start = start_frame(clear_display); start != FrameStart::draw) return start == FrameStart::stop;
    return drawing("BLIT fade", back_surface->BltFast(0, 0, front_surface, nullptr, DDBLTFAST_WAIT)) == Drawing::failed;
}

}  // namespace

void double_end_picture(const uint16_t* small, uint16_t* large) {
    for (int y = 0; y < end_height; ++y) {
        const uint16_t* from = small + y * end_width;
        uint16_t* upper = large + 2 * y * screen_width;
        uint16_t* lower = upper + screen_width;
        for (int x = 0; x < end_width; ++x) upper[2 * x] = upper[2 * x + 1] = from[x];
        std::copy(upper, upper + screen_width, lower);
    }
}

bool show_end_picture(int resource_id) {
    if (copy_screen_to_back()) return true;

    const NoRamReport no_ram{"show_end_picture", "no RAM for picture"};
    PictureBuffer small = load_picture(resource_id, end_width, end_height, "initgfx", no_ram);
    if (!small) return true;
    PictureBuffer large(new (std::nothrow) uint16_t[screen_pixels]);
    if (!large) return fatal_error(no_ram.function_name, no_ram.message);
    double_end_picture(small.get(), large.get());
    shown = std::move(large);
    return unroll_and_hold(shown.get());
}

void ending_scene() {
    for (int picture : end_pictures)
        if (show_end_picture(picture)) {
            shown.reset();
            return;
        }
    // Escape no longer cuts the last picture short; a closed window does,
    // and so does a failure reported meanwhile, which took the display, as
    // it ends an earlier picture's ending at the next picture.
    PictureDrop last(shown.get());
    while (scene_clock.elapsed() < last_hold_until_ms) {
        poll_messages();
        if (abort_flag || display_gone()) break;
        last.keep_shown();
    }
    shown.reset();
}
