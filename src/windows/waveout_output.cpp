// The module-player kit's sound output on Windows: the wave mapper, fed by a
// thread of its own. A ring of buffers, each one block of the kit, stays
// queued on the device; whenever the device has played one, the thread pulls
// the next block into it and queues it again behind the others.
#include <windows.h>
#include <mmsystem.h>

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

struct Output {
    HWAVEOUT device = nullptr;
    HANDLE played = nullptr;  // set by the device whenever it has played a buffer
    std::array<std::array<int16_t, buffer_frames * channels>, buffer_count> samples{};
    std::array<WAVEHDR, buffer_count> headers{};
    int next = 0;  // the buffer the device finishes next
    sound_output::Pull pull = nullptr;
    void* context = nullptr;
    std::atomic<bool> stopping{false};
    std::thread feeder;
};

Output output;

bool played(const WAVEHDR& header) { return (static_cast<volatile const DWORD&>(header.dwFlags) & WHDR_DONE) != 0; }

void refill(int buffer) {
    output.pull(output.samples[buffer].data(), buffer_frames, output.context);
    waveOutWrite(output.device, &output.headers[buffer], sizeof(WAVEHDR));
}

void feed() {
    sound_output::raise_thread_priority();
    while (!output.stopping) {
        WaitForSingleObject(output.played, INFINITE);
        // The buffers finish in the order they were queued.
        while (!output.stopping && played(output.headers[output.next])) {
            refill(output.next);
            output.next = (output.next + 1) % buffer_count;
        }
    }
}

}  // namespace

namespace sound_output {

bool open(int rate, int* latency_frames) {
    close();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate) * bytes_per_frame;
    format.nBlockAlign = bytes_per_frame;
    format.wBitsPerSample = 16;
    output.played = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!output.played) return false;
    if (waveOutOpen(&output.device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(output.played), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        output.device = nullptr;
        CloseHandle(output.played);
        output.played = nullptr;
        return false;
    }
    for (int i = 0; i < buffer_count; ++i) {
        WAVEHDR& header = output.headers[i];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(output.samples[i].data());
        header.dwBufferLength = sizeof output.samples[i];
        waveOutPrepareHeader(output.device, &header, sizeof header);
    }
    // When a pull returns, its block waits behind all the others.
    *latency_frames = buffer_count * buffer_frames;
    return true;
}

void start(Pull pull, void* context) {
    if (!output.device) return;
    stop();
    output.pull = pull;
    output.context = context;
    // The whole ring is queued before the device plays its first frame.
    waveOutPause(output.device);
    for (int i = 0; i < buffer_count; ++i) refill(i);
    output.next = 0;
    output.stopping = false;
    output.feeder = std::thread(feed);
    waveOutRestart(output.device);
}

void stop() {
    if (!output.feeder.joinable()) return;
    output.stopping = true;
    SetEvent(output.played);
    output.feeder.join();
    waveOutReset(output.device);
    output.pull = nullptr;
    output.context = nullptr;
}

void catch_up() {}

void close() {
    if (!output.device) return;
    stop();
    waveOutReset(output.device);
    for (WAVEHDR& header : output.headers) waveOutUnprepareHeader(output.device, &header, sizeof header);
    waveOutClose(output.device);
    output.device = nullptr;
    CloseHandle(output.played);
    output.played = nullptr;
}

void raise_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace sound_output
