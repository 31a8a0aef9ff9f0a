// The sound's way to the page: a thread of ours, the device's thread, pulls
// the kit's sound in chunks into a ring in the shared memory, and the page's
// AudioWorklet (page/sound-worklet.js) takes it from there in the audio
// thread's quanta of 128 frames. The ring holds `low_water` frames at the
// least: the worklet wakes the device's thread when it has taken the ring
// down to the page's wake point, and the thread pulls one chunk. A browser
// takes several quanta in one go, as many as its own buffer holds, and the
// device's thread needs a moment to wake: the page puts its wake point so
// far above `low_water` that the ring falls below it by no more than a
// quantum.
//
// The latency the kit is told is what lies between a pull's last frame and
// the ear when the pull returns: the ring's frames then, and what the page
// holds beyond the worklet (the context's base and output latency).
#include "backends/web/web_sound.h"

#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "backends/web/page.h"

namespace web {

namespace {

constexpr int chunk_frames = 1024;  // about 23 ms at 44100 Hz, as the desktop's device takes it
// About 93 ms: a worker of the page may wait that long for a processor
// where other programs keep both busy, and the kit makes up for the
// latency, so that the show stays on the song's beat all the same.
constexpr int low_water_frames = 4 * chunk_frames;
constexpr int quantum_frames = 128;  // the worklet's
// The page makes its sound's context at the viewer's click, while the show
// sets up; a context that is not ready by then never comes.
constexpr double longest_sound_wait_ms = 10'000;
static_assert(sound_ring_frames % chunk_frames == 0 && sound_ring_frames >= low_water_frames + chunk_frames);

struct SoundDevice {
    bool open = false;
    int rate = 0;
    int32_t wake_at = 0;  // the ring's fill at which the worklet wakes the thread
    int page_frames = 0;  // held by the page beyond the worklet
    std::thread thread;
    std::atomic<bool> closing{false};
    // Held while a pull runs: the pull is swapped only under it, so a
    // stopped song is never pulled again.
    std::mutex pulling;
    platform::AudioPull pull = nullptr;
    void* context = nullptr;
};
SoundDevice device;

// Pulls a chunk whenever the worklet has taken the ring down to the wake
// point; silence is the worklet's own while there is no song.
void device_thread() {
    PageShared& page = shared();
    bool waited_out = false;  // the last wait ended by its time, not by the worklet's wake
    while (!device.closing) {
        int32_t read = page[sound_read];
        int32_t written = page[sound_written];
        if (counted_since(written, read) <= device.wake_at) {
            std::lock_guard lock(device.pulling);
            if (device.pull) {
                int16_t* at = page.sound + (static_cast<uint32_t>(written) % sound_ring_frames) * 2;
                device.pull(at, chunk_frames, device.context);
                page[sound_written] = static_cast<int32_t>(static_cast<uint32_t>(written) + chunk_frames);
                if (waited_out) ++page[sound_late_pulls];
                waited_out = false;
                continue;
            }
        }
        waited_out = emscripten_futex_wait(&page[sound_read], static_cast<uint32_t>(read), 10) == -ETIMEDOUT;
    }
}

}  // namespace

bool sound_open(int rate, int* latency_frames) {
    PageShared& page = shared();
    auto waited = std::chrono::steady_clock::now();
    while (page[sound_ready] == 0 &&
           std::chrono::steady_clock::now() - waited < std::chrono::duration<double, std::milli>(longest_sound_wait_ms))
        wait_on(sound_ready, 0, 10);
    if (page[sound_ready] != 1) return false;
    page[sound_playing] = 0;
    page[sound_written] = 0;
    page[sound_read] = 0;
    page[sound_lowest] = sound_ring_frames;
    page[sound_late_pulls] = 0;
    page[sound_wake_at] = low_water_frames;
    int page_frames = morvane_page_open_sound(rate, low_water_frames);
    if (page_frames < 0) return false;
    device.open = true;
    device.rate = rate;
    device.page_frames = page_frames;
    device.wake_at = std::clamp<int32_t>(page[sound_wake_at], low_water_frames, sound_ring_frames - chunk_frames);
    device.closing = false;
    device.thread = std::thread(device_thread);
    // The thread pulls within a quantum of the wake point.
    *latency_frames = device.wake_at - quantum_frames / 2 + chunk_frames + page_frames;
    return true;
}

void sound_start(platform::AudioPull pull, void* context) {
    if (!device.open) return;
    {
        std::lock_guard lock(device.pulling);
        device.pull = pull;
        device.context = context;
    }
    shared()[sound_playing] = 1;
    wake(sound_read);
}

void sound_stop() {
    if (!device.open) return;
    std::lock_guard lock(device.pulling);
    device.pull = nullptr;
    device.context = nullptr;
    shared()[sound_playing] = 0;
}

void sound_close() {
    if (!device.open) return;
    sound_stop();
    device.closing = true;
    wake(sound_read);
    device.thread.join();
    morvane_page_close_sound();
    device.open = false;
}

double sound_heard_seconds() {
    if (!device.open) return -1;
    int32_t taken = shared()[sound_read];
    return taken > device.page_frames ? double(taken - device.page_frames) / device.rate : 0.0;
}

}  // namespace web
