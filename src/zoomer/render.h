// The fractal of a zoomer frame by table look-ups: every pixel looks up its
// ring and direction, moved by the view's offsets, in the ring image, and its
// colour in the palette. Counts of 128 and more read on into the next
// palette.
#pragma once

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

// Draws the 300×240 fractal into rows `pitch` pixels apart. `palette` is read
// up to 255 entries on.
using RenderFractal = void (*)(uint16_t* pixels, int pitch, const uint16_t* palette, int16_t depth_offset,
                               int16_t angle_offset);

using RenderVersion = platform::ProcessorVersion<RenderFractal>;

// Sorts the frame's blocks by how far apart their samples lie in the ring
// image, from the depth and angle tables; the precomputation calls it in its
// last step, after the tiled copy of the ring image is made.
void plan_look_up();

// The versions this processor runs, the fastest first; the last one is the
// plain definition, pixel by pixel.
const std::vector<RenderVersion>& render_versions();
// The version the zoomer draws with: the fastest, unless a test chose another.
const RenderVersion& render_version();
void use_render_version(const RenderVersion& version);
