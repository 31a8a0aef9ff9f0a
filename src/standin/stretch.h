// The nearest-neighbour stretch of the software DirectDraw's Blt: destination
// pixel (x, y) of a w × h rectangle takes source pixel (x · sw / w, y · sh / h)
// of an sw × sh one, each quotient truncated.
#pragma once

#include <cstdint>
#include <vector>

#include "base/processor_versions.h"

namespace platform {

// Where each destination column takes its pixel from, for one pair of
// widths; the program stretches the same sizes every frame, so it is made
// once and kept. The wide versions move a run of destination columns at a
// time, picked from a window of source pixels that holds the run's sources;
// runs whose sources lie further apart (when shrinking) are done pixel by
// pixel.
class StretchColumns {
public:
    // Runs of 32 columns from a window of 32 pixels for AVX-512, of 16 from
    // a window of 8 for AVX2 (one 128-bit half, which its byte shuffle
    // picks from in both halves of the register): enough for enlarging.
    static constexpr int long_run = 32;
    static constexpr int short_run = 16;
    static constexpr int short_window = 8;
    static constexpr int no_window = -1;

    // Makes the plan unless it is already the one for these widths.
    void prepare(int source_width, int width);

    int source_width() const { return source_width_; }
    int width() const { return width_; }
    const int32_t* columns() const { return columns_.data(); }
    // Per whole run: the window's first source column, or no_window.
    const int32_t* long_first() const { return long_first_.data(); }
    const int32_t* short_first() const { return short_first_.data(); }
    // Per long run: 32 places in the window, one a destination column.
    const uint16_t* long_places() const { return long_places_.data(); }
    // Per short run: 32 byte places in the window, two a destination column.
    const uint8_t* short_places() const { return short_places_.data(); }

private:
    int source_width_ = 0, width_ = 0;
    std::vector<int32_t> columns_, long_first_, short_first_;
    std::vector<uint16_t> long_places_;
    std::vector<uint8_t> short_places_;
};

// One source row into `count` destination rows that show the same row.
using StretchRow = void (*)(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out, int count);

using StretchVersion = ProcessorVersion<StretchRow>;

// The versions this processor runs, the fastest first, the plain one last.
const std::vector<StretchVersion>& stretch_versions();
// The version Blt uses: the fastest, unless a test chose another.
const StretchVersion& stretch_version();
void use_stretch_version(const StretchVersion& version);

// Stretches the source rectangle starting at `source` onto the destination
// rectangle starting at `target`. Pitches in pixels.
void stretch_pixels(const uint16_t* source, int source_pitch, int source_width, int source_height, uint16_t* target,
                    int target_pitch, int width, int height, StretchColumns& plan);

}  // namespace platform
