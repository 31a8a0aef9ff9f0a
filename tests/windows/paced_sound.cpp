// Plays the part of a sound card for the Wine tests: reads what the sound
// device writes into a named pipe (ALSA's file plugin) no faster than 44100
// frames of 16-bit stereo a second, so that the show's song runs in real
// time, and keeps it in a file. Writes the moment the first sound came (in
// milliseconds of the system clock) into a file of its own, the song's zero
// for the tests' screenshots. Ends when the device closes the pipe.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr long long bytes_per_second = 44100 * 4;
// A real device's buffer: how far the reading runs ahead of the clock.
constexpr long long ahead_bytes = bytes_per_second / 20;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: paced_sound PIPE RECORDING START_FILE\n");
        return 2;
    }
    int pipe = open(argv[1], O_RDONLY);
    std::ofstream recording(argv[2], std::ios::binary);
    if (pipe < 0 || !recording) {
        std::fprintf(stderr, "paced_sound: cannot open %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    std::vector<char> buffer(ahead_bytes);
    auto start = std::chrono::steady_clock::now();
    long long taken = 0;
    for (;;) {
        long long elapsed_us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        long long due = (taken == 0 ? 0 : elapsed_us * bytes_per_second / 1000000) + ahead_bytes - taken;
        if (due <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ssize_t got = read(pipe, buffer.data(), std::min<long long>(due, ahead_bytes));
        if (got <= 0) break;
        if (taken == 0) {
            // The device's clock starts with its first sound.
            start = std::chrono::steady_clock::now();
            std::ofstream(argv[3]) << now_ms() << "\n";
        }
        recording.write(buffer.data(), got);
        taken += got;
    }
    close(pipe);
    return 0;
}
