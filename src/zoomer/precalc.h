// The log-polar sampling of the Mandelbrot set, done once on a background
// thread while the opening scenes play: 4096 rings of 1024 samples around one
// centre, and for every pixel of the 300×240 zoomer frame its ring (depth)
// and its direction (angle).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

constexpr int ring_count = 4096;
constexpr int ring_samples = 1024;
constexpr int frame_width = 300;
constexpr int frame_height = 240;

// The double nearest to 3.1415927: the angle units of the tables rest on it.
constexpr double pi_approx = 3.1415927;
constexpr double zoom_centre_x = -0.684935639395185;
constexpr double zoom_centre_y = -0.432015652932755;

// Angle-major: sample a of ring k at a * ring_count + k; the low 8 bits of
// the escape count.
extern uint8_t ring_image[ring_samples * ring_count];
// The ring image again, in tiles of 8 directions × 8 rings, one tile to a
// cache line, and the tiles of a band of 8 directions one after another from
// ring 0 inwards: the zoomer reads this copy, in which the samples that
// neighbouring pixels need lie close together, and a few neighbouring tiles
// can be held in registers (see render.cpp). The first bands follow the last
// once more, so that a few bands from any band on lie in a row across the
// seam at angle 0, and reads may run a few tiles past the last band. Made
// from ring_image by tile_ring_image, which the precomputation calls in its
// last step.
constexpr int tile_directions = 8;
constexpr int tile_rings = 8;
constexpr int tile_bytes = tile_directions * tile_rings;
constexpr int band_count = ring_samples / tile_directions;
constexpr int band_tiles = ring_count / tile_rings;  // tiles of one band of directions
constexpr int band_bytes = band_tiles * tile_bytes;
constexpr int repeated_bands = 3;
constexpr int ring_tiles_padding = repeated_bands * band_bytes + 4 * tile_bytes;
extern uint8_t ring_tiles[ring_samples * ring_count + ring_tiles_padding];
constexpr uint32_t ring_tile_offset(uint32_t a, uint32_t k) {
    return ((a / tile_directions) * band_tiles + k / tile_rings) * tile_bytes + a % tile_directions * tile_rings +
           k % tile_rings;
}
void tile_ring_image();
extern uint16_t depth_table[frame_height * frame_width];  // row-major, row 0 at the top
extern uint16_t angle_table[frame_height * frame_width];

// The precomputation's steps: the first one (the rings' points), one ring of
// the ring image a step, one row of the depth and angle tables a step.
enum PrecalcPhase : int32_t { precalc_finished = -1, precalc_start = 0, precalc_rings = 1, precalc_rows = 2 };

struct PrecalcState {
    PrecalcPhase phase;
    int32_t index;  // the next ring or row
};
extern PrecalcState precalc_state;

// Escape-time count of cx + i·cy with bail-out 2.0: 1..255, or 256.
int escape_count(double cx, double cy);
// The escape counts of escape_batch points at once, each exactly as
// escape_count gives it.
constexpr int escape_batch = 32;
void escape_counts(const double* cx, const double* cy, int* counts);
// The versions of escape_counts this processor runs, the widest vectors
// first and the plain one last; escape_counts uses the first.
using EscapeCounts = void (*)(const double* cx, const double* cy, int* counts);
using EscapeVersion = platform::ProcessorVersion<EscapeCounts>;
const std::vector<EscapeVersion>& escape_versions();
// The points of escape_batch samples of the ring of `radius` from angle
// number `first` on; valid once the first step has run.
void ring_points(double radius, int first, double* cx, double* cy);
// One unit of work; true once everything is done.
bool precalc_step(PrecalcState& state);
DWORD WINAPI precalc_thread(LPVOID parameter);

// Back to the state of a fresh process (the tables keep their content).
void restart_precalc();
