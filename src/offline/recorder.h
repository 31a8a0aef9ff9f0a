// A video file with its sound, written through FFmpeg's libraries: the
// show's 640×480 16-bit frames at 60 a second, each enlarged by a whole
// factor with crisp pixels, and its 44100 Hz 16-bit stereo sound. The file's
// extension chooses the codecs: .mp4 for H.264 with AAC sound, .mkv for
// lossless H.264 in 8-bit RGB (the same colours as our PNG pictures) with
// FLAC sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standin/frame_pacing.h"

namespace platform {

class Recorder {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int frame_rate = refresh_hz;  // a picture for each refresh of the display
    static constexpr int sample_rate = 44100;
    static constexpr int sound_per_frame = sample_rate / frame_rate;  // 735 frames of sound
    static constexpr int largest_scale = 6;

    Recorder();
    ~Recorder();

    // False, with the reason in `error`, when the file cannot be started.
    bool open(const std::string& path, int scale, std::string& error);
    // The next frame, 640×480 pixels with packed rows; `changed` is false
    // when it is the frame given before.
    void picture(const uint16_t* pixels, bool is565, bool changed);
    // Sound that follows the sound given before; it is kept until the
    // pictures reach it.
    void sound(const int16_t* frames, int count);
    // Ends the sound with the last picture (filling up with silence, cutting
    // what lies beyond), writes what the encoders still hold and closes the
    // file. False, with the reason in `error`, when writing failed.
    bool finish(std::string& error);

    // True from the first failed write (or encoding) on: what follows is no
    // longer encoded, and finish() tells the reason.
    bool failed() const;
    int64_t pictures() const;
    // Spent encoding and writing, on the recorder's own thread while the
    // show renders on; known once finished.
    double encoding_seconds() const;
    // Processor time spent converting the pictures, on the show's thread.
    double converting_seconds() const { return converting_seconds_; }

private:
    struct Files;
    struct Worker;
    std::unique_ptr<Files> files_;
    std::unique_ptr<Worker> worker_;  // destroyed before the files it writes
    int64_t pictures_ = 0;
    double seconds_ = 0;
    double converting_seconds_ = 0;
};

// True for a name that ends in .mp4 or .mkv.
bool is_video_name(const std::string& path);

}  // namespace platform
