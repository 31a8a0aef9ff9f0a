// Where the module-player kit's sound goes: one stream of 16-bit stereo
// frames that a device takes through a pull, in the shape of a small sound
// driver (open, start, stop, close, and a catch-up for devices that do not
// pull on their own). Over the stand-in it is the backend's device
// (backend_sound_output.cpp); on Windows, waveOut (src/windows/).
#pragma once

#include <cstdint>

namespace sound_output {

// Fills `count` frames; runs on the device's thread, or inside catch_up.
using Pull = void (*)(int16_t* frames, int count, void* context);

// Opens the device, silent. `latency_frames` receives how many frames a pull
// hands over ahead of the sound that is heard when the pull returns.
bool open(int rate, int* latency_frames);
// Pulls happen only between start and stop.
void start(Pull pull, void* context);
void stop();  // when this returns, no pull is running or will run
// Lets the device take all the sound it has played by now, where it does not
// pull on its own.
void catch_up();
void close();
// The calling thread (the kit's mixer) runs at the highest priority it can get.
void raise_thread_priority();

}  // namespace sound_output

namespace platform {

// What the kit has been handed and not given back, for the tests that look
// for leaks.
int live_songs();  // loaded and not freed
bool sound_output_open();

}  // namespace platform
