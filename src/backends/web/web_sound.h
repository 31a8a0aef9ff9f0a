// The web backend's sound device: the page's AudioWorklet plays what a
// thread of ours pulls into a ring in shared memory (web_sound.cpp).
#pragma once

#include "standin/backend.h"

namespace web {

bool sound_open(int rate, int* latency_frames);
void sound_start(platform::AudioPull pull, void* context);
void sound_stop();
void sound_close();
// Seconds of the sound heard since the device opened, or -1 while none is open.
double sound_heard_seconds();

}  // namespace web
