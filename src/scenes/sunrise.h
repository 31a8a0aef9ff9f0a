// The opening scene: the sunrise picture over a black screen, then a line of
// lettering that forms out of smeared grey bars in a band below it, sharpens,
// smears out once more and sharpens again.
#pragma once

#include <ddraw.h>

#include <cstdint>
#include <memory>

constexpr int sun_width = 640;
constexpr int sun_height = 333;

// The lettering's picture: every pixel whose low five bits exceed 2 becomes
// one particle, placed so that the picture is centred on column 320.
constexpr int lettering_width = 184;
constexpr int lettering_height = 47;
constexpr int lettering_left = 228;

// The band the bars are drawn in: screen rows 383..429, the whole width.
constexpr int bar_band_width = 640;
constexpr int bar_band_height = lettering_height;
constexpr int bar_band_top = 383;

constexpr int bar_particle_capacity = lettering_width * lettering_height;

struct BarParticle {
    int32_t left;       // first band column covered in the current frame
    int32_t width;      // band columns covered in the current frame, at least 1
    int32_t home_x;     // band column of the source pixel
    int32_t row;        // band row, the source row
    int32_t intensity;  // the source pixel's low five bits, 3..31
};

extern LPDIRECTDRAWSURFACE sun;  // the sunrise picture, 640×333, in the display's format
extern BarParticle bar_particles[bar_particle_capacity];
extern int bar_particle_count;
// The band's brightness, 640 × 47 values row by row; grey level = value >> 8.
extern std::unique_ptr<uint16_t[]> bar_band;

// Loads both pictures, fills `sun` and collects the particles. True on a
// failure, which has been reported.
bool init_sunrise();
// The sunrise scene: the still frames, the pause, the bars. True when the
// show must end (Escape, abort_flag, a display failure); false when the bars
// have run their course.
bool sunrise_scene();
// Releases what init_sunrise made; safe after a failed or skipped set-up.
void free_sunrise();

// One still frame: black screen, sunrise on top, flip. True on a failure.
bool sunrise_still();

enum class BarsFrame {
    drawn,     // more frames are to come
    finished,  // drawn, and the bars have run their course
    failed,    // a display failure, reported, or the display is gone
};
// One frame of the bars at the elapsed time of scene_clock.
BarsFrame bars_frame();

// Width and left of every particle at `t` milliseconds into the bars.
void place_bars(int32_t t);
// Fills bar_band from the placed particles: each adds intensity × 256 / width
// to every band column it covers.
void smear_bars();
