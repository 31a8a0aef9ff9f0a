// The SDL backend's sound device: SDL's audio device, which pulls the kit's
// sound from SDL's own audio thread, a buffer of 1024 frames at a time.
// A device that goes is told by its status; one that comes, by SDL's event
// (the event pump passes it on).
#pragma once

#include "standin/backend.h"

namespace sdl {

bool sound_open(int rate, int* latency_frames);
void sound_start(platform::AudioPull pull, void* context);
void sound_stop();
void sound_close();
bool sound_lost();
// The calling thread, the kit's mixer, at the highest priority SDL gives.
void raise_thread_priority();

}  // namespace sdl
