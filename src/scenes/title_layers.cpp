// The title's tunnel tables, its palettes and the simulation of its layers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/pictures.h"
#include "scenes/title.h"

int32_t red_band = 0;
int32_t green_band = 0;
int32_t blue_band = 0;

namespace {

constexpr int centre_x = 80;
constexpr int centre_y = 60;
constexpr double centre_depth = 125.0;
constexpr double depth_per_pixel = 1.25;
constexpr double angle_steps_per_radian = 20.37183271576126;
constexpr double half_turn = 3.14159265359;
constexpr double full_turn = 6.28318530718;
constexpr double straight_up = 1.570796326795;
constexpr double straight_down = 4.7123889803850005;

// The fire is fed at its deepest two columns, at hot spots anywhere in the
// deepest quarter of the depths and at warm spots in the second quarter.
constexpr int fire_feed = 140;
constexpr int depth_quarter = layer_size / 4;
constexpr int quarter_mask = depth_quarter - 1;
constexpr int hot_spot_depths = 3 * depth_quarter;
constexpr int warm_spot_depths = depth_quarter;
constexpr int hot_spots = 256;
constexpr int warm_spots = 16;
constexpr int warm_heat = 20;
constexpr int fire_sparks = 3276;
constexpr int spark_heat = 10;
constexpr int fire_decay = 5;

constexpr int colour_sparks = 3470;
constexpr int band_width_mask = 63;
constexpr int colour_decay = 2;

double angle_of(int dx, int dy) {
    if (dx > 0) {
        double theta = std::atan(static_cast<double>(dy) / dx);
        return theta < 0 ? theta + full_turn : theta;
    }
    if (dx < 0) return std::atan(static_cast<double>(dy) / dx) + half_turn;
    return dy >= 0 ? straight_up : straight_down;
}

void make_tunnel_tables(TitleScene& scene) {
    for (int y = 0; y < dreh_height; ++y)
        for (int x = 0; x < dreh_width; ++x) {
            int dx = x - centre_x, dy = centre_y - y;
            double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            int depth = static_cast<int>(centre_depth - distance * depth_per_pixel);
            int angle = static_cast<int>(angle_of(dx, dy) * angle_steps_per_radian) & layer_mask;
            scene.tunnel_cell[y][x] = static_cast<uint16_t>(angle * layer_size + depth);
        }
}

// pack_rgb takes 256 as full intensity, so each ramp ends on its full colour.
void make_fire_palette(uint16_t* palette) {
    for (int i = 0; i < fire_palette_size; ++i) {
        uint32_t r = 255, g = 255, b = 255;
        if (i < 32)
            r = 8 * i + 8, g = 0, b = 0;
        else if (i < 64)
            g = 8 * (i - 32) + 8, b = 0;
        else if (i < 128)
            b = 4 * (i - 64) + 4;
        palette[i] = static_cast<uint16_t>(pack_rgb(r, g, b));
    }
}

// The channels lie in separate bits of a display pixel, so a colour is the
// OR of their parts; this spares the conversion its branches per pixel.
void make_channel_parts(TitleScene& scene) {
    for (uint32_t v = 0; v < 256; ++v) {
        scene.red_part[v] = static_cast<uint16_t>(pack_rgb(v, 0, 0));
        scene.green_part[v] = static_cast<uint16_t>(pack_rgb(0, v, 0));
        scene.blue_part[v] = static_cast<uint16_t>(pack_rgb(0, 0, v));
    }
}

// Four cells add up to at most 1020: 16-bit lanes hold the sums, twice as
// many to a vector as 32-bit ones.
inline uint8_t spread_cell(uint16_t sum, uint16_t decay) {
    uint16_t average = static_cast<uint16_t>(sum >> 2);
    return static_cast<uint8_t>(average > decay ? average - decay : 0);
}

inline uint16_t sum_of(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return static_cast<uint16_t>(a + b + c + d); }

// Angle rows draw from the generator before depth columns.
inline uint8_t& random_cell(Layer& layer, int column_base, int column_mask) {
    int row = std::rand() & layer_mask;
    int column = column_base + (std::rand() & column_mask);
    return layer[row][column];
}

inline void band_spark(Layer& layer, int32_t band) {
    // Low seven bits of the two's complement, for bands below zero too.
    int row = static_cast<int>((static_cast<uint32_t>(band) + (std::rand() & band_width_mask)) & layer_mask);
    int column = std::rand() & layer_mask;
    uint8_t& cell = layer[row][column];
    if (cell < 255) ++cell;
}

}  // namespace

TitleScene::TitleScene() {
    std::memset(fire_layer, 0, sizeof fire_layer);
    std::memset(red_layer, 255, sizeof red_layer);
    std::memset(green_layer, 255, sizeof green_layer);
    std::memset(blue_layer, 255, sizeof blue_layer);
    make_tunnel_tables(*this);
    make_fire_palette(fire_palette);
    make_channel_parts(*this);
}

namespace {

// Column by column from depth 0 up, in place: every cell reads cells of the
// previous pass, except in the last two columns, whose deeper neighbours wrap
// round to columns 0 and 1 and have been updated already. Working row by row
// from a copy gives the same cells and lets the compiler use vector code: a
// row runs over all its columns in whole vectors, reading two cells past its
// end (the copy has two more), and its last two columns are done again
// afterwards from the updated first ones.
inline __attribute__((always_inline)) void spread_cells(Layer& layer, int shift, int decay) {
    constexpr int cells = layer_size * layer_size;
    uint8_t before[cells + 2];
    std::memcpy(before, layer, cells);
    before[cells] = before[cells + 1] = 0;
    const uint16_t k = static_cast<uint16_t>(decay);
    auto row = [&](int a) { return before + (a & layer_mask) * layer_size; };
    for (int a = 0; a < layer_size; ++a) {
        const uint8_t *left = row(a + shift - 1), *middle = row(a + shift), *right = row(a + shift + 1);
        const uint8_t* own = row(a);
        uint8_t* out = layer[a];
        for (int d = 0; d < layer_size; ++d)
            out[d] = spread_cell(sum_of(left[d + 2], middle[d + 2], right[d + 2], own[d + 1]), k);
    }
    constexpr int wrapping = layer_size - 2;
    for (int a = 0; a < layer_size; ++a) {
        const uint8_t* left = layer[(a + shift - 1) & layer_mask];
        const uint8_t* middle = layer[(a + shift) & layer_mask];
        const uint8_t* right = layer[(a + shift + 1) & layer_mask];
        uint8_t* out = layer[a];
        out[wrapping] = spread_cell(sum_of(left[0], middle[0], right[0], row(a)[wrapping + 1]), k);
        out[wrapping + 1] = spread_cell(sum_of(left[1], middle[1], right[1], out[0]), k);
    }
}

void spread_plain(Layer& layer, int shift, int decay) { spread_cells(layer, shift, decay); }
#if MORVANE_X86_VERSIONS
__attribute__((target("avx2"))) void spread_avx2(Layer& layer, int shift, int decay) {
    spread_cells(layer, shift, decay);
}
__attribute__((target("avx512bw"))) void spread_avx512(Layer& layer, int shift, int decay) {
    spread_cells(layer, shift, decay);
}
#endif

platform::ProcessorVersions<SpreadPass>& spread_choice() {
    using platform::Extensions;
    // clang-format off
    static platform::ProcessorVersions<SpreadPass> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx512bw"), Extensions::avx512, "avx512bw", spread_avx512},
        {__builtin_cpu_supports("avx2"),     Extensions::avx2,   "avx2",     spread_avx2},
#endif
        {1,                                  Extensions::plain,  "plain",    spread_plain},
    };
    // clang-format on
    return versions;
}

}  // namespace

const std::vector<SpreadVersion>& spread_versions() { return spread_choice().all(); }
void use_spread_version(const SpreadVersion& version) { spread_choice().use(version); }
void spread_pass(Layer& layer, int shift, int decay) { spread_choice().in_use().run(layer, shift, decay); }

void feed_fire(Layer& fire, TitlePhase phase) {
    for (auto& row : fire) row[layer_size - 1] = row[layer_size - 2] = fire_feed;
    for (int i = 0; i < hot_spots; ++i) random_cell(fire, hot_spot_depths, quarter_mask) = 255;
    for (int i = 0; i < warm_spots; ++i) random_cell(fire, warm_spot_depths, quarter_mask) += warm_heat;
    // A spark on a bright cell may wrap round to a dark one.
    if (phase == spark_phase)
        for (int i = 0; i < fire_sparks; ++i) random_cell(fire, 0, layer_mask) += spark_heat;
}

void fire_step(TitleScene& scene, TitlePhase phase) {
    feed_fire(scene.fire_layer, phase);
    spread_pass(scene.fire_layer, 0, fire_decay);
}

void feed_colours(TitleScene& scene) {
    red_band += 1;
    green_band -= 1;
    blue_band += 2;
    for (int i = 0; i < colour_sparks; ++i) {
        random_cell(scene.red_layer, 0, layer_mask) += spark_heat;
        random_cell(scene.green_layer, 0, layer_mask) += spark_heat;
        random_cell(scene.blue_layer, 0, layer_mask) += spark_heat;
        band_spark(scene.red_layer, red_band);
        band_spark(scene.green_layer, green_band);
        band_spark(scene.blue_layer, blue_band);
    }
}

void colour_step(TitleScene& scene) {
    feed_colours(scene);
    spread_pass(scene.red_layer, 0, colour_decay);
    spread_pass(scene.green_layer, 1, colour_decay);
    spread_pass(scene.blue_layer, -1, colour_decay);
}
