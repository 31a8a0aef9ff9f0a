// The show's frame pace: the program asks for a 640×480 mode at 60 Hz, and
// scenes that move a step per frame (the palette cycling, the title's colour
// layers, the letters) are made for that rate. A desktop refreshes at its own
// rate (60, 144, 240 Hz...), and a renderer's wait for the vertical blank may
// not wait at all. So the pace is kept on the show's own clock: every frame
// has a slot of its own on a 60 Hz timeline and is not presented before it;
// where the renderer does wait for the vertical blank, the frame then goes out
// on the first refresh of the desktop after its slot.
#pragma once

#include <cstdint>

namespace platform {

class FramePacer {
public:
    // Times are counts of a clock that runs at `counts_per_second`.
    FramePacer(int64_t counts_per_second, int frames_per_second)
        : counts_per_second_(counts_per_second), frames_per_second_(frames_per_second) {}

    // A frame is flipped at `now`: the time at which to present it. That is
    // the next slot after the last frame's, or `now` itself when the slot has
    // just passed (a frame late by less than a slot is shown at once, and the
    // pace holds). A frame late by a whole slot or more starts the timeline
    // afresh at `now`: the show does not hurry to catch up.
    int64_t present_at(int64_t now);

private:
    int64_t slot(int64_t frame) const;

    int64_t counts_per_second_;
    int frames_per_second_;
    bool started_ = false;
    int64_t origin_ = 0;  // the slot of the frame that started the timeline
    int64_t frames_ = 0;  // frames since then, that one being 0
};

}  // namespace platform
