// The sound output where no device is wanted (--silent): the song is taken
// from the mixer at the rate a device would play it, on the platform's
// clock, and dropped. Its order then advances as if it were heard, and the
// show keeps the song's pace without a sound device. It has the shape of
// the backends' sound output (standin/backend.h); the module-player kit uses
// one or the other.
#pragma once

#include "standin/backend.h"

namespace platform {

// Chosen before the kit opens its output.
void play_silently(bool silent);
bool plays_silently();

namespace silent_output {

bool open(int rate, int* latency_frames);
void start(AudioPull pull, void* context);
void stop();
void catch_up();  // takes the frames due by now, on the thread that asks
void close();

}  // namespace silent_output
}  // namespace platform
