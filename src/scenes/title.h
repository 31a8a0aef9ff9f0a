// The title scene: a polar tunnel of 160×120 pixels stretched to the screen,
// under the logo. Fire first, sparks on it after 12 s, and once the song has
// passed order 5 three drifting colour layers. It lasts until the
// precomputation is done and the song has passed order 9.
#pragma once

#include <ddraw.h>

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

constexpr int dreh_width = 160;
constexpr int dreh_height = 120;
constexpr int logo_width = 256;
constexpr int logo_height = 80;
constexpr int logo_left = 384;
constexpr int logo_top = 400;

// Layers have one row per angle step (128 a turn) and one column per depth.
constexpr int layer_size = 128;
constexpr int layer_mask = layer_size - 1;
using Layer = uint8_t[layer_size][layer_size];

constexpr int fire_palette_size = 256;

// The title's phases, in the order they come: fire, fire with sparks, the
// drifting colours.
enum TitlePhase : int32_t { fire_phase = 0, spark_phase = 1, colour_phase = 2 };

extern LPDIRECTDRAWSURFACE dreh;  // the turning tunnel, 160×120 in system memory, stretched to the screen
extern LPDIRECTDRAWSURFACE logo;  // the logo laid over it, 256×80, picture 148, magenta transparent

// They keep turning from one title run to the next.
extern int32_t red_band;
extern int32_t green_band;
extern int32_t blue_band;

// The scene's working storage, made at its start and gone when it returns.
struct TitleScene {
    Layer fire_layer;
    Layer red_layer;
    Layer green_layer;
    Layer blue_layer;
    uint16_t fire_palette[fire_palette_size];

    TitlePhase title_phase = fire_phase;
    int32_t title_elapsed = 0;  // ms since the scene began
    int32_t step_backlog = 0;   // ms not yet turned into fire steps

    // Per dreh pixel, top row first, its layer cell as angle·128 + depth: the
    // depth 125 at the centre, the angle 0 to the right and growing
    // counter-clockwise.
    uint16_t tunnel_cell[dreh_height][dreh_width];
    // Each channel's share of a display pixel (pack_rgb of the channel alone).
    uint16_t red_part[256];
    uint16_t green_part[256];
    uint16_t blue_part[256];

    // Cold fire, white colour layers, the tables and the palettes in the
    // display's current pixel format.
    TitleScene();
};

// The title scene, from its set-up to its end. True when the show must end:
// Escape, window closed, a failure.
bool do_title();

// Creates dreh and the keyed logo. True on a failure, which has been reported.
bool set_up_title();
// The end of the scene: the precomputation is done and the song is past order 9.
bool title_over();
// Adds a frame's lap to both counts and chooses the phase.
void time_title_frame(TitleScene& scene, int32_t lap);
// Turns the backlog into fire steps (none in the colour phase) and runs the
// colour phase's step.
void step_title_layers(TitleScene& scene);
// Draws, stretches, lays the logo over it and flips. True when the scene
// must end: the display is gone (abort_flag set) or a call failed.
bool draw_title_frame(const TitleScene& scene);

// Every cell takes the average of three cells two depths deeper around the
// angle moved by `shift`, and of the one a depth deeper, less `decay`.
void spread_pass(Layer& layer, int shift, int decay);
// Its versions for this processor's extensions, the fastest first; it uses
// the fastest unless a test chose another.
using SpreadPass = void (*)(Layer& layer, int shift, int decay);
using SpreadVersion = platform::ProcessorVersion<SpreadPass>;
const std::vector<SpreadVersion>& spread_versions();
void use_spread_version(const SpreadVersion& version);
// The feed of one fire step: the deepest columns, hot spots, and in the
// spark phase sparks anywhere.
void feed_fire(Layer& fire, TitlePhase phase);
// One 50 ms step of the fire: the feed, then the spread.
void fire_step(TitleScene& scene, TitlePhase phase);
// The feed of one colour frame: the bands turn, sparks land everywhere and
// in each band.
void feed_colours(TitleScene& scene);
// One colour frame: the feed, then each layer's spread.
void colour_step(TitleScene& scene);
