// The display's refresh: the program asks for a 640×480 mode at 60 Hz, and
// scenes that move a step per frame (the palette cycling, the title's colour
// layers, the letters) are made for that rate. Refresh n of that mode comes
// at the count ceil(n · counts_per_second / 60) of the performance counter.
//
// A desktop refreshes at its own rate (60, 144, 240 Hz...), and a renderer's
// wait for the vertical blank may not wait at all. So a backend keeps the
// pace on the show's own clock: every frame has a slot of its own on a 60 Hz
// timeline and is not presented before it (FramePacer::hold, in present);
// where the renderer does wait for the vertical blank, the frame then goes
// out on the first refresh of the desktop after its slot. The virtual-time
// backend has a display of its own instead, which refreshes on the grid of
// refresh_at.
#pragma once

#include <cstdint>

#include "standin/backend.h"

namespace platform {

constexpr int refresh_hz = 60;

// The count at which refresh `n` comes, counted from the count 0.
constexpr int64_t refresh_at(int64_t n) { return (n * counts_per_second + refresh_hz - 1) / refresh_hz; }
// The last refresh at or before the count `counts`.
constexpr int64_t last_refresh_by(int64_t counts) { return counts * refresh_hz / counts_per_second; }

class FramePacer {
public:
    // A frame is flipped at `now`: the time at which to present it. That is
    // the next slot after the last frame's, or `now` itself when the slot has
    // just passed (a frame late by less than a slot is shown at once, and the
    // pace holds). A frame late by a whole slot or more starts the timeline
    // afresh at `now`: the show does not hurry to catch up.
    int64_t present_at(int64_t now);
    // Holds the frame flipped now until that time, on the stand-in's clock
    // (the system's steady clock: a backend that paces with this brings no
    // counter of its own).
    void hold();

private:
    // Slots are counted from the origin rather than added up, so that the
    // counter's second, which is no whole number of slots, holds exactly 60.
    int64_t slot(int64_t frame) const { return origin_ + refresh_at(frame); }

    bool started_ = false;
    int64_t origin_ = 0;  // the slot of the frame that started the timeline
    int64_t frames_ = 0;  // frames since then, that one being 0
};

}  // namespace platform
