// The kit's sound output over the stand-in: the backend's device, which
// pulls from a thread of its own (SDL) or inside the virtual clock's
// catch-up (virtual time).
#include "kit/sound_output.h"

#include "standin/backend.h"

namespace sound_output {

bool open(int rate, int* latency_frames) {
    return platform::backend_for("modplayer_open_output").audio_open(rate, latency_frames);
}
void start(Pull pull, void* context) { platform::backend->audio_start(pull, context); }
void stop() { platform::backend->audio_stop(); }
void catch_up() {
    if (platform::backend->audio_catch_up) platform::backend->audio_catch_up();
}
void close() { platform::backend->audio_close(); }
void raise_thread_priority() {
    if (platform::backend->raise_thread_priority) platform::backend->raise_thread_priority();
}

}  // namespace sound_output
