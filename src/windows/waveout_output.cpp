// The module-player kit's sound output on Windows: the wave mapper, fed by a
// thread of its own. A ring of buffers, each one block of the kit, stays
// queued on the device; whenever the device has played one, the thread pulls
// the next block into it and queues it again behind the others.
//
// A device can go while it plays (unplugged, its driver gone): waveOut then
// fails the thread's writes or its look at the position, or (Wine's, for
// one) goes on taking buffers without ever playing them. The thread gives
// the device up and takes the song on the clock at the pace the device took
// it, so that the show stays on the song's time, and opens the wave mapper
// again about once a second; the device that comes starts with its ring
// silent, so that the song goes on from where it is with the same latency.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "kit/sound_output.h"

namespace {

constexpr int channels = 2;
constexpr int bytes_per_frame = channels * sizeof(int16_t);
constexpr int buffer_frames = 1024;
// About 370 ms at 44100 Hz: room for a busy machine, where the feeding
// thread may wait a long time for a processor (Wine, for one, runs it at
// normal priority); the order heard stays within a block of the truth.
constexpr int buffer_count = 16;
// The thread looks at the device at least this often, played buffers or not.
constexpr DWORD look_ms = 100;
// Without a device, the thread takes the song this often, and looks for a
// device this often.
constexpr DWORD clock_step_ms = 10;
constexpr int64_t look_again_ms = 1000;
// A device whose position has not moved for this long while it holds
// buffers it has not played plays no more. (One that has played all it was
// given waits for the feeder, which a busy machine may keep from the
// processor: that is no stall.)
constexpr int64_t stalled_ms = 2000;

struct Output {
    HWAVEOUT device = nullptr;  // null while away
    HANDLE played = nullptr;    // set by the device whenever it has played a buffer
    int rate = 0;
    std::array<std::array<int16_t, buffer_frames * channels>, buffer_count> samples{};
    std::array<WAVEHDR, buffer_count> headers{};
    int next = 0;  // the buffer the device finishes next
    sound_output::Pull pull = nullptr;
    void* context = nullptr;
    std::atomic<bool> stopping{false};
    std::thread feeder;
    // The device went: the song is taken on the clock, from `away_since`
    // (performance counter), `taken` frames so far.
    bool away = false;
    int64_t away_since = 0;
    int64_t taken = 0;
    int64_t next_look = 0;
    // Where the device's position last moved, and when.
    DWORD position = 0;
    int64_t moved_at = 0;
};

Output output;

int64_t counter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t counter_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

bool played(const WAVEHDR& header) { return (static_cast<volatile const DWORD&>(header.dwFlags) & WHDR_DONE) != 0; }

bool open_device() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = static_cast<DWORD>(output.rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(output.rate) * bytes_per_frame;
    format.nBlockAlign = bytes_per_frame;
    format.wBitsPerSample = 16;
    if (waveOutOpen(&output.device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(output.played), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        output.device = nullptr;
        return false;
    }
    for (int i = 0; i < buffer_count; ++i) {
        WAVEHDR& header = output.headers[i];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(output.samples[i].data());
        header.dwBufferLength = sizeof output.samples[i];
        waveOutPrepareHeader(output.device, &header, sizeof header);
    }
    return true;
}

void close_device() {
    if (!output.device) return;
    waveOutReset(output.device);
    for (WAVEHDR& header : output.headers) waveOutUnprepareHeader(output.device, &header, sizeof header);
    waveOutClose(output.device);
    output.device = nullptr;
}

bool write(int buffer) {
    return waveOutWrite(output.device, &output.headers[buffer], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

bool refill(int buffer) {
    output.pull(output.samples[buffer].data(), buffer_frames, output.context);
    return write(buffer);
}

// The whole ring is queued before the device plays its first frame: the
// song's blocks at the start, silence when a device comes back (the song is
// pulled as the silence plays, as far ahead of the ear as ever).
bool queue_ring(bool silent) {
    waveOutPause(output.device);
    for (int i = 0; i < buffer_count; ++i) {
        if (silent) output.samples[i].fill(0);
        if (!(silent ? write(i) : refill(i))) return false;
    }
    output.next = 0;
    waveOutRestart(output.device);
    return true;
}

int64_t now_ms() { return counter() * 1000 / counter_frequency(); }

// The song goes on by the clock from `since`: when the device last played.
void give_up_device(int64_t since) {
    close_device();
    output.away = true;
    output.away_since = since;
    output.taken = 0;
    output.next_look = now_ms() + look_again_ms;
}

// While away: the song's frames due by now, dropped; a device, once a second.
void keep_time() {
    static std::array<int16_t, buffer_frames * channels> dropped;
    int64_t due = (counter() - output.away_since) * output.rate / counter_frequency();
    while (output.taken < due) {
        int count = static_cast<int>(std::min<int64_t>(buffer_frames, due - output.taken));
        output.pull(dropped.data(), count, output.context);
        output.taken += count;
    }
    if (now_ms() < output.next_look) return;
    output.next_look = now_ms() + look_again_ms;
    if (!open_device()) return;
    output.away = false;
    output.moved_at = counter();
    if (!queue_ring(true)) give_up_device(counter());
}

// waveOut tells of a device that went by failing the calls on its handle,
// or by a position that stands still.
bool device_there() {
    MMTIME position{};
    position.wType = TIME_SAMPLES;
    if (waveOutGetPosition(output.device, &position, sizeof position) != MMSYSERR_NOERROR) return false;
    int64_t now = counter();
    // A device that has played what it holds waits for the feeder.
    if (position.u.sample != output.position || played(output.headers[output.next])) {
        output.position = position.u.sample;
        output.moved_at = now;
    }
    return (now - output.moved_at) * 1000 / counter_frequency() < stalled_ms;
}

void feed() {
    sound_output::raise_thread_priority();
    while (!output.stopping) {
        if (output.away) {
            keep_time();
            Sleep(clock_step_ms);
            continue;
        }
        WaitForSingleObject(output.played, look_ms);
        bool there = device_there();
        // The buffers finish in the order they were queued.
        while (there && !output.stopping && played(output.headers[output.next])) {
            there = refill(output.next);
            output.next = (output.next + 1) % buffer_count;
        }
        if (!there) give_up_device(std::min(counter(), output.moved_at));
    }
}

}  // namespace

namespace sound_output {

bool open(int rate, int* latency_frames) {
    close();
    output.rate = rate;
    output.away = false;
    output.played = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!output.played) return false;
    if (!open_device()) {
        CloseHandle(output.played);
        output.played = nullptr;
        return false;
    }
    // When a pull returns, its block waits behind all the others.
    *latency_frames = buffer_count * buffer_frames;
    return true;
}

void start(Pull pull, void* context) {
    if (!output.played) return;
    stop();
    output.pull = pull;
    output.context = context;
    if (output.away) {
        output.away_since = counter();
        output.taken = 0;
    } else if (!queue_ring(false)) {
        give_up_device(counter());
    }
    output.moved_at = counter();
    output.stopping = false;
    output.feeder = std::thread(feed);
}

void stop() {
    if (!output.feeder.joinable()) return;
    output.stopping = true;
    SetEvent(output.played);
    output.feeder.join();
    if (output.device) waveOutReset(output.device);
    output.pull = nullptr;
    output.context = nullptr;
}

void catch_up() {}

void close() {
    if (!output.played) return;
    stop();
    close_device();
    output.away = false;
    CloseHandle(output.played);
    output.played = nullptr;
}

void raise_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace sound_output
