#include "backends/sdl/sound.h"

#include <SDL.h>

#include <cstring>

namespace sdl {

namespace {

constexpr Uint16 buffer_frames = 1024;

// What the device holds, as the kit opens it. What SDL's audio thread
// pulls from is null while no song plays, and changed only with the device
// locked, so that a stopped song is never pulled again.
struct SoundDevice {
    SDL_AudioDeviceID id = 0;
    platform::AudioPull pull = nullptr;
    void* context = nullptr;
};
SoundDevice device;

void SDLCALL fill(void*, Uint8* stream, int bytes) {
    if (device.pull)
        device.pull(reinterpret_cast<int16_t*>(stream), bytes / int(2 * sizeof(int16_t)), device.context);
    else
        std::memset(stream, 0, bytes);
}

void set_pull(platform::AudioPull pull, void* context) {
    SDL_LockAudioDevice(device.id);
    device.pull = pull;
    device.context = context;
    SDL_UnlockAudioDevice(device.id);
}

bool open_device(int rate, int* latency_frames) {
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = buffer_frames;
    wanted.callback = fill;
    SDL_AudioSpec obtained;
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!device.id) return false;
    // The buffer just filled waits behind the one that is playing.
    *latency_frames = 2 * obtained.samples;
    return true;
}

}  // namespace

// SDL's sound stays up from the first device on, so that it tells of
// devices that come (SDL_AUDIODEVICEADDED) while none is open; a device is
// opened on a connection of its own, which finds a sound server that went
// away and came back.
bool sound_open(int rate, int* latency_frames) {
    bool was_up = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!was_up && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (open_device(rate, latency_frames)) return true;
    if (!was_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void sound_start(platform::AudioPull pull, void* context) {
    if (!device.id) return;
    set_pull(pull, context);
    SDL_PauseAudioDevice(device.id, 0);
}

void sound_stop() {
    if (!device.id) return;
    set_pull(nullptr, nullptr);
    SDL_PauseAudioDevice(device.id, 1);
}

// A device that SDL has found gone (unplugged, its stream or server failed)
// is stopped for good; SDL's thread goes on calling for its sound, into
// nothing, until it is closed.
bool sound_lost() { return device.id && SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED; }

// A lost device's close keeps SDL's sound up, to hear of the next device.
void sound_close() {
    if (!device.id) return;
    bool lost = sound_lost();
    SDL_CloseAudioDevice(device.id);
    device = SoundDevice{};
    if (!lost) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void raise_thread_priority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace sdl
