// The show run offline, in virtual time on the virtual-time backend, without a
// window and as fast as the machine goes: recorded into a video with its
// sound, and pictures of chosen moments saved as PNG files.
//
// A frame of the video, or a picture, at the moment t shows what the screen
// shows at t: the last frame flipped before t (a flip shows from the next
// refresh on). While the show waits without flipping, the frame repeats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Shot {
    double seconds;
    std::string path;
};

struct OfflineRun {
    std::string video;  // empty: no recording
    int scale = 1;
    std::vector<Shot> shots;
    double from_seconds = 0;      // the recording's start in the show
    double until_seconds = -1;    // its end; below 0: the end of the show
    std::optional<int64_t> seed;  // the calendar's first second, for time()
    bool progress = false;        // a progress bar on standard error
};

struct OfflineReport {
    int64_t frames = 0;             // in the video
    double show_seconds = 0;        // the show's virtual time at its end
    double real_seconds = 0;        // the run from start to end
    double encoding_seconds = 0;    // of which encoding and writing, beside the show
    double converting_seconds = 0;  // processor time converting the pictures, on the show's thread
};

// The length of the show's song, the first module among the program's
// resources (or what a test put in its place); 0 without one.
int64_t song_length_ms();

// Runs the show once and returns the exit status: 0, or 1 when the show
// showed a failure box or a file could not be written (each reported on
// standard error; the files are tried before the show starts, and a failed
// write ends the run at once), 2 when the show ended before `from_seconds`,
// 128 + the signal's number after SIGINT or SIGTERM. Once every picture is
// taken and the recording has reached `until_seconds`, the show is ended as
// by closing its window.
int run_offline(const OfflineRun& run, OfflineReport* report = nullptr);

}  // namespace platform
