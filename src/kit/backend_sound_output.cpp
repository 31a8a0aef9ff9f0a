// The kit's sound output over the stand-in: the backend's device, which
// pulls from a thread of its own (SDL, the page) or inside the virtual
// clock's catch-up (virtual time).
//
// A device may go while the song plays (unplugged, its stream failed, its
// sound server gone). The song then goes on without it, taken on the clock
// at the pace the device took it, so that the show stays on the song's
// time; the default device is tried again about once a second, or at once
// when the system says one came, and plays on from where the song is. The
// kit sees none of it: its pull goes on at the same pace, with the same
// latency.
#include "kit/sound_output.h"

#include <atomic>

#include "kit/paced_pull.h"
#include "standin/backend.h"

namespace sound_output {

namespace {

constexpr int64_t look_again_counts = platform::counts_per_second;  // a second

// Touched only by the main thread (the kit controls its output from it, and
// the stand-in keeps the device at its looks into the message queue).
struct Device {
    bool open = false;  // as the kit sees it
    int rate = 0;
    Pull pull = nullptr;  // between start and stop
    void* context = nullptr;
    bool away = false;      // lost: the song is taken on the clock
    PacedPull clock;        // while away
    int64_t next_look = 0;  // for a device, while away
};
Device device;

std::atomic<bool> arrived{false};

void drop(const int16_t*, int, int64_t) {}

// The device is given up; from now on the clock takes the song at its pace.
void give_up(const platform::Backend& system, int64_t now) {
    system.audio_stop();
    system.audio_close();
    device.away = true;
    device.clock.start(device.pull, device.context, device.rate, 0, platform::counts_per_second, now);
    device.next_look = now + look_again_counts;
    arrived = false;
}

// The default device, if there is one now, takes over from the clock where
// the clock has brought the song.
void look_for_a_device(const platform::Backend& system, int64_t now) {
    device.next_look = now + look_again_counts;
    int latency_frames = 0;
    if (!system.audio_open(device.rate, &latency_frames)) return;
    device.clock.catch_up(now, drop);
    device.clock.stop();
    device.away = false;
    system.audio_start(device.pull, device.context);
}

}  // namespace

bool open(int rate, int* latency_frames) {
    const platform::Backend& system = platform::backend_for("modplayer_open_output");
    if (device.open) platform::misuse("a second sound output was asked for while one is open");
    device = Device{};
    device.open = system.audio_open(rate, latency_frames);
    device.rate = rate;
    return device.open;
}

void start(Pull pull, void* context) {
    device.pull = pull;
    device.context = context;
    if (device.away)
        device.clock.start(pull, context, device.rate, 0, platform::counts_per_second, platform::counter_now());
    else
        platform::backend().audio_start(pull, context);
}

void stop() {
    device.pull = nullptr;
    device.context = nullptr;
    if (device.away)
        device.clock.stop();
    else
        platform::backend().audio_stop();
}

void catch_up() {
    platform::keep_sound_device();
    if (device.away)
        device.clock.catch_up(platform::counter_now(), drop);
    else
        platform::backend().audio_catch_up();
}

void close() {
    if (device.open && !device.away) platform::backend().audio_close();
    device = Device{};
}

void raise_thread_priority() { platform::backend().raise_thread_priority(); }

}  // namespace sound_output

namespace platform {

void sound_device_arrived() { sound_output::arrived = true; }

void keep_sound_device() {
    using sound_output::device;
    if (!device.open || !device.pull) return;
    const Backend& system = backend();
    int64_t now = counter_now();
    if (!device.away) {
        sound_output::arrived = false;  // news of a device matter only while there is none
        if (system.audio_lost()) sound_output::give_up(system, now);
        return;
    }
    device.clock.catch_up(now, sound_output::drop);
    if (sound_output::arrived.exchange(false) || now >= device.next_look) sound_output::look_for_a_device(system, now);
}

}  // namespace platform
