// The sound output where no device is wanted (--silent): the song is taken
// from the mixer at the rate a device would play it, on the performance
// counter, and dropped. Its order then advances as if it were heard, and
// the show keeps the song's pace without a sound device. It has the shape of
// the kit's sound output (sound_output.h); the kit uses one or the other.
#pragma once

#include "kit/sound_output.h"

namespace silent_output {

// Chosen before the kit opens its output.
void choose(bool silent);
bool chosen();

bool open(int rate, int* latency_frames);
void start(sound_output::Pull pull, void* context);
void stop();
void catch_up();  // takes the frames due by now, on the thread that asks
void close();

}  // namespace silent_output
