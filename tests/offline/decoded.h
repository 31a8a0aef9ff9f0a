// A video file, or a PNG picture, decoded again with FFmpeg's libraries: what
// a viewer of the recording would see and hear.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct Decoded {
    bool opened = false;
    int width = 0;
    int height = 0;
    int rate_num = 0;  // frames a second as a fraction
    int rate_den = 0;
    std::string video_codec;
    std::string audio_codec;
    std::vector<std::vector<uint8_t>> frames;  // 8-bit RGB, rows packed
    int sample_rate = 0;
    int64_t sound_frames = 0;    // stereo frames of sound
    std::vector<int16_t> sound;  // interleaved, for 16-bit codecs only
    // Every packet in the order read, which is the order of time: what it
    // holds, and where its data ends in the file (how far a file cut short
    // must reach to hold it).
    struct Packet {
        bool picture;
        int64_t end;
        int64_t sound_frames;  // the sound it holds, 0 for a picture
    };
    std::vector<Packet> packets;
};

// Every picture and all the sound of `path`. With `picture` given, each
// picture goes to it as it is decoded instead of into `frames`, for videos
// too long to hold in memory.
using PictureSink = std::function<void(std::vector<uint8_t>&& rgb)>;
Decoded decode(const std::string& path, const PictureSink& picture = nullptr);

// FNV-1a of bytes, for comparing frames and pictures by a short digest.
uint64_t digest(const std::vector<uint8_t>& bytes);

}  // namespace test
