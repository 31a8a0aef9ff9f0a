#include "scenes/picture_drop.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "music/music.h"
#include "base/show.h"
#include "base/stopwatch.h"

int32_t roll_table[roll_height];

namespace {

constexpr double roll_radius = 30;
// About 47.5 picture lines to a half turn of the roll.
constexpr double roll_lines_per_radian = 15.1201655260226;

constexpr int last_line = screen_height - 1;
constexpr int64_t unroll_ms = 3000;

constexpr int drop_in_picture = 147;
constexpr int last_quiet_order = 3;  // the title comes with the next one

// The picture line that screen line i shows while `lines` are shown. Near
// the end the roll would reach past the last picture line; those screen
// lines show their own line, and the roll flattens out.
int source_line(int i, int lines) {
    int k = lines - 1 - i;
    if (k < roll_height && lines + roll_table[k] <= last_line) return lines + roll_table[k];
    return i;
}

}  // namespace

void make_roll_table() {
    for (int i = 0; i < roll_height; ++i)
        roll_table[i] = static_cast<int32_t>(std::acos(1 - i * (1 / roll_radius)) * roll_lines_per_radian);
}

bool PictureDrop::step(int32_t elapsed_ms) {
    // In 64 bits, so that any time past the end, however far, still shows
    // the whole picture.
    lines = static_cast<int32_t>(std::clamp<int64_t>(int64_t{elapsed_ms} * screen_height / unroll_ms, 0, last_line));

    bool complete = lines >= last_line;
    // Away, the picture unrolls unseen, on time.
    if (FrameStart start = start_frame(clear_display); start != FrameStart::draw)
        return start == FrameStart::stop || complete;
    LockedSurface screen;
    switch (lock_surface(back_surface, "fade lock", screen)) {
        case Drawing::done: break;
        case Drawing::lost: return complete;
        case Drawing::failed: return true;
    }
    if (!screen.pixels) {
        back_surface->Unlock(nullptr);  // a lock is a lock, address or not
        return true;
    }
    for (int i = 0; i < lines; ++i) {
        const uint16_t* from = pixels + source_line(i, lines) * screen_width;
        std::copy(from, from + screen_width, screen.row(i));
    }
    back_surface->Unlock(nullptr);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    return complete;
}

void PictureDrop::keep_shown() {
    if (look_at_display() != DisplayState::restored) return;
    clear_display();
    step(static_cast<int32_t>(unroll_ms));
}

// Closing the window stops the show as Escape does: no scene goes on
// for a window that is gone.
bool scene_interrupted() { return escape_flag || abort_flag; }

bool drop_in_scene() {
    PictureBuffer picture =
        load_picture(drop_in_picture, screen_width, screen_height, "initgfx", {"drop_in_scene", "no RAM for picture"});
    if (!picture) return true;

    PictureDrop drop(picture.get());
    scene_clock.reset();
    while (!drop.step(scene_clock.elapsed())) {
        poll_messages();
        if (scene_interrupted()) return true;
    }
    while (music_order() <= last_quiet_order) {
        poll_messages();
        if (scene_interrupted()) return true;
        drop.keep_shown();
    }
    return false;
}
