#include "zoomer/precalc.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/show.h"
#include "zoomer/render.h"

uint8_t ring_image[ring_samples * ring_count];
alignas(64) uint8_t ring_tiles[ring_samples * ring_count + ring_tiles_padding];
uint16_t depth_table[frame_height * frame_width];
uint16_t angle_table[frame_height * frame_width];
PrecalcState precalc_state = {precalc_start, 0};

namespace {

constexpr int escape_limit = 256;
constexpr double bail_out = 2.0;
constexpr double ring_shrink = 0.99;
constexpr double angle_step = 0.001953125;  // 1/512
constexpr int depth_clamp = 20000;
constexpr double outer_ring_radius = 2.0;
// The zoom centre's pixel in the frame.
constexpr int centre_row = frame_height / 2;
constexpr int centre_column = frame_width / 2;

double ring_radius = outer_ring_radius;
// cos θ and sin θ of every angle number: the same for every ring.
double ring_cos[ring_samples];
double ring_sin[ring_samples];

// The escape counts of many points at once, lane by lane the same
// arithmetic as escape_count: the same multiplications, additions and
// comparisons in the same order, so every count comes out identical. Several
// independent vectors are in flight so that the multiplier never waits.
constexpr int lanes = 8;
constexpr int vectors = 4;
static_assert(lanes * vectors == escape_batch);
// Lanes that have escaped keep iterating harmlessly, so looking whether any
// is still running need not happen every iteration.
constexpr int running_check_interval = 4;
typedef double doubles __attribute__((vector_size(lanes * sizeof(double))));
typedef int64_t integers __attribute__((vector_size(lanes * sizeof(int64_t))));

// The kernel, compiled once for each vector width the processor may have.
inline __attribute__((always_inline)) void escape_kernel(const double* cx, const double* cy, int* counts) {
    doubles x[vectors] = {}, y[vectors] = {}, px[vectors], py[vectors];
    integers count[vectors] = {}, active[vectors];
    for (int v = 0; v < vectors; ++v) {
        for (int l = 0; l < lanes; ++l) {
            px[v][l] = cx[v * lanes + l];
            py[v][l] = cy[v * lanes + l];
        }
        active[v] = count[v] == 0;  // all lanes
    }
    for (int n = 0; n < escape_limit; ++n) {
        integers any = {};
        for (int v = 0; v < vectors; ++v) {
            doubles xx = x[v] * x[v], yy = y[v] * y[v];
            active[v] &= xx + yy < bail_out;
            count[v] -= active[v];  // a true comparison is -1
            y[v] = 2.0 * (y[v] * x[v]) + py[v];
            x[v] = (xx - yy) + px[v];
            any |= active[v];
        }
        if (n % running_check_interval != running_check_interval - 1) continue;
        bool running = false;
        for (int l = 0; l < lanes; ++l) running |= any[l] != 0;
        if (!running) break;
    }
    for (int v = 0; v < vectors; ++v)
        for (int l = 0; l < lanes; ++l) counts[v * lanes + l] = static_cast<int>(count[v][l]);
}

#if MORVANE_X86_VERSIONS
__attribute__((target("avx512f"))) void escape_counts_avx512(const double* cx, const double* cy, int* counts) {
    escape_kernel(cx, cy, counts);
}
__attribute__((target("avx2"))) void escape_counts_avx2(const double* cx, const double* cy, int* counts) {
    escape_kernel(cx, cy, counts);
}
#endif
void escape_counts_plain(const double* cx, const double* cy, int* counts) { escape_kernel(cx, cy, counts); }

}  // namespace

const std::vector<EscapeVersion>& escape_versions() {
    // clang-format off
    static const platform::ProcessorVersions<EscapeCounts> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx512f"), platform::Extensions::avx512, "avx512f", escape_counts_avx512},
        {__builtin_cpu_supports("avx2"),    platform::Extensions::avx2,   "avx2",    escape_counts_avx2},
#endif
        {1,                                 platform::Extensions::plain,  "plain",   escape_counts_plain},
    };
    // clang-format on
    return versions.all();
}

void escape_counts(const double* cx, const double* cy, int* counts) {
    // Chosen once, by the processor, when the first batch is counted.
    static const EscapeCounts fastest = escape_versions().front().run;
    fastest(cx, cy, counts);
}

namespace {

void start() {
    for (int a = 0; a < ring_samples; ++a) {
        double theta = (a * pi_approx) * angle_step;
        ring_cos[a] = std::cos(theta);
        ring_sin[a] = std::sin(theta);
    }
}

void compute_ring(int k) {
    for (int first = 0; first < ring_samples; first += escape_batch) {
        double cx[escape_batch], cy[escape_batch];
        int counts[escape_batch];
        ring_points(ring_radius, first, cx, cy);
        escape_counts(cx, cy, counts);
        for (int i = 0; i < escape_batch; ++i)
            ring_image[(first + i) * ring_count + k] = static_cast<uint8_t>(counts[i]);
    }
    ring_radius *= ring_shrink;
}

uint16_t pixel_depth(double dx, double dy) {
    double depth = std::log(std::sqrt(dx * dx + dy * dy) * 0.005 + 0.000001) / std::log(ring_shrink);
    if (depth > depth_clamp) depth = depth_clamp;
    return static_cast<uint16_t>(depth);
}

// The direction in 1024ths of a turn, counter-clockwise from the right. atan
// works with the exact π, the scaling with the approximation.
uint16_t pixel_angle(double dx, double dy) {
    double phi;
    if (dx > 0)
        phi = std::atan(dy / dx);
    else if (dx < 0)
        phi = std::atan(dy / dx) + pi_approx;
    else
        phi = dy >= 0 ? 0.5 * pi_approx : 1.5 * pi_approx;
    if (phi < 0) phi = phi + (pi_approx + pi_approx);
    return static_cast<uint16_t>((phi * 512) / pi_approx);
}

void compute_row(int r) {
    double dy = centre_row - r;
    for (int col = 0; col < frame_width; ++col) {
        double dx = col - centre_column;
        depth_table[r * frame_width + col] = pixel_depth(dx, dy);
        angle_table[r * frame_width + col] = pixel_angle(dx, dy);
    }
}

}  // namespace

void ring_points(double radius, int first, double* cx, double* cy) {
    for (int i = 0; i < escape_batch; ++i) {
        cx[i] = ring_cos[first + i] * radius + zoom_centre_x;
        cy[i] = ring_sin[first + i] * radius + zoom_centre_y;
    }
}

int escape_count(double cx, double cy) {
    double x = 0, y = 0;
    int count = 0;
    for (;;) {
        if (x * x + y * y >= bail_out) return count;
        double next_x = (x * x - y * y) + cx;
        y = 2 * (y * x) + cy;
        x = next_x;
        if (++count == escape_limit) return escape_limit;
    }
}

bool precalc_step(PrecalcState& state) {
    if (state.phase == precalc_finished) return true;
    if (state.phase == precalc_start) {
        start();
        state.phase = precalc_rings;
        state.index = 0;
    }
    if (state.phase == precalc_rings) {
        if (state.index >= ring_count) {
            state.phase = precalc_rows;
            state.index = 0;
            return false;
        }
        compute_ring(state.index++);
        return false;
    }
    if (state.index >= frame_height) {
        tile_ring_image();
        plan_look_up();
        state.phase = precalc_finished;
        return false;
    }
    compute_row(state.index++);
    return false;
}

DWORD WINAPI precalc_thread(LPVOID) {
    precalc_done = false;
    if (!abort_flag) {
        for (;;) {
            Sleep(1);
            if (precalc_step(precalc_state) || abort_flag) break;
        }
    }
    precalc_done.store(true, std::memory_order_release);
    return 0;
}

void tile_ring_image() {
    for (uint32_t a = 0; a < ring_samples; ++a)
        for (uint32_t k = 0; k < ring_count; k += tile_rings)
            std::memcpy(ring_tiles + ring_tile_offset(a, k), ring_image + a * ring_count + k, tile_rings);
    std::memcpy(ring_tiles + band_count * band_bytes, ring_tiles, repeated_bands * band_bytes);
}

void restart_precalc() {
    precalc_state = PrecalcState{precalc_start, 0};
    ring_radius = outer_ring_radius;
}
