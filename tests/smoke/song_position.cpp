// Where in the soundtrack a raw 44100 Hz 16-bit stereo recording begins, or
// ends: the song's frame (libxmp's own rendering of the module, counted from
// its start) that the recording's first frame is, placed by the first window
// of the recording's sound that is the song sample for sample; with --end,
// the song's frame that its last frame is, placed by the last such window.
// A device on a busy machine may play silence where it ran dry, so the
// window is looked for over the recording's first (last) seconds; a
// recording that is nowhere the song fails.
//
//   song_position [--end] MODULE RECORDING  →  the song's frame
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr int rate = 44100;
// Enough of the song to hold every moment a test records.
constexpr int song_seconds = 120;
// Long enough to tell one moment of the song from another, short enough to
// fit between a busy device's gaps.
constexpr size_t window_frames = 1024;
constexpr size_t windows_tried = 3 * rate / window_frames;

std::optional<size_t> place(const std::vector<int16_t>& song, const int16_t* window) {
    if (std::all_of(window, window + 2 * window_frames, [](int16_t s) { return s == 0; })) return std::nullopt;
    for (size_t at = 0; at + 2 * window_frames <= song.size(); at += 2)
        if (song[at] == window[0] && std::equal(window, window + 2 * window_frames, song.begin() + at)) return at / 2;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    bool end = argc == 4 && std::strcmp(argv[1], "--end") == 0;
    if (argc != 3 && !end) {
        std::fprintf(stderr, "usage: song_position [--end] MODULE RECORDING\n");
        return 2;
    }
    std::ifstream in(argv[argc - 1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> heard(bytes.size() / 4 * 2);
    std::copy_n(bytes.begin(), heard.size() * 2, reinterpret_cast<char*>(heard.data()));
    const size_t frames = heard.size() / 2;

    xmp_context xmp = xmp_create_context();
    if (xmp_load_module(xmp, argv[argc - 2]) != 0 || xmp_start_player(xmp, rate, 0) != 0) {
        xmp_free_context(xmp);
        return 2;
    }
    std::vector<int16_t> song(size_t{song_seconds} * rate * 2);
    xmp_play_buffer(xmp, song.data(), static_cast<int>(song.size() * 2), 0);
    xmp_end_player(xmp);
    xmp_release_module(xmp);
    xmp_free_context(xmp);

    for (size_t i = 0; i < windows_tried && (i + 1) * window_frames <= frames; ++i) {
        // From the first frame on, or back from the last one.
        size_t start = end ? frames - (i + 1) * window_frames : i * window_frames;
        if (auto at = place(song, heard.data() + 2 * start)) {
            long long first = static_cast<long long>(*at) - static_cast<long long>(start);
            std::printf("%lld\n", end ? first + static_cast<long long>(frames) : first);
            return 0;
        }
    }
    std::fprintf(stderr, "the recording (%zu frames) is not the song at its %s\n", frames, end ? "end" : "start");
    return 1;
}
