// How long the real program takes from its start to its first frame on the
// screen and to its first sound: starts the program on the X display of the
// environment (a virtual one: see startup.sh) with SDL's disk audio driver,
// watches the middle of the screen for the first picture and the audio file
// for the first sample that is not silence, then ends the program.
//
//   first_frame PROGRAM AUDIO_FILE [RUNS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "smoke/screen_lit.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether the audio written so far holds a sample that is not silence.
bool sound_heard(const std::string& path, std::streamoff& checked) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(checked);
    std::vector<char> bytes(1 << 16);
    while (in.read(bytes.data(), bytes.size()) || in.gcount() > 0) {
        std::streamsize n = in.gcount() & ~std::streamsize{1};
        for (std::streamsize i = 0; i < n; ++i)
            if (bytes[i] != 0) return true;
        checked += n;
    }
    return false;
}

struct Times {
    double frame_ms = -1, sound_ms = -1;
};

Times one_run(Display* display, const char* program, const std::string& audio) {
    std::remove(audio.c_str());
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Times t;
    std::streamoff checked = 0;
    while (ms_since(start) < 10000 && (t.frame_ms < 0 || t.sound_ms < 0)) {
        if (t.frame_ms < 0 && screen_lit(display)) t.frame_ms = ms_since(start);
        if (t.sound_ms < 0 && sound_heard(audio, checked)) t.sound_ms = ms_since(start);
        usleep(200);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame PROGRAM AUDIO_FILE [RUNS]\n");
        return 2;
    }
    int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    // Held open across the runs: an X server resets when its last client leaves.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 1;
    }
    std::vector<double> frames, sounds;
    for (int i = 0; i < runs; ++i) {
        Times t = one_run(display, argv[1], argv[2]);
        std::printf("run %d: first frame %.1f ms, first sound %.1f ms\n", i + 1, t.frame_ms, t.sound_ms);
        frames.push_back(t.frame_ms);
        sounds.push_back(t.sound_ms);
    }
    std::remove(argv[2]);
    XCloseDisplay(display);
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-12s median %.1f ms, min %.1f ms\n", what, v[v.size() / 2], v.front());
    };
    report("first frame", frames);
    report("first sound", sounds);
}
