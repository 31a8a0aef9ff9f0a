// The kit's sound output over the stand-in: the backend's device, which
// pulls from a thread of its own (SDL, the page) or inside the virtual
// clock's catch-up (virtual time).
#include "kit/sound_output.h"

#include "standin/backend.h"

namespace sound_output {

namespace {

bool device_open = false;

}  // namespace

bool open(int rate, int* latency_frames) {
    const platform::Backend& system = platform::backend_for("modplayer_open_output");
    if (device_open) platform::misuse("a second sound output was asked for while one is open");
    device_open = system.audio_open(rate, latency_frames);
    return device_open;
}
void start(Pull pull, void* context) { platform::backend().audio_start(pull, context); }
void stop() { platform::backend().audio_stop(); }
void catch_up() { platform::backend().audio_catch_up(); }
void close() {
    platform::backend().audio_close();
    device_open = false;
}
void raise_thread_priority() { platform::backend().raise_thread_priority(); }

}  // namespace sound_output
