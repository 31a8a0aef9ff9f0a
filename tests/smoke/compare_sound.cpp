// Checks that a raw 44100 Hz 16-bit stereo recording is the soundtrack: after
// the silence that the sound device writes before playback starts and up to
// the silence after it stops, every sample equals libxmp's own rendering of
// the module.
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare_sound MODULE RECORDING\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> heard(bytes.size() / 2);
    std::copy(bytes.begin(), bytes.begin() + heard.size() * 2, reinterpret_cast<char*>(heard.data()));

    xmp_context xmp = xmp_create_context();
    if (xmp_load_module(xmp, argv[1]) != 0 || xmp_start_player(xmp, 44100, 0) != 0) {
        xmp_free_context(xmp);
        return 2;
    }
    std::vector<int16_t> song(heard.size());
    xmp_play_buffer(xmp, song.data(), static_cast<int>(song.size() * 2), 0);
    xmp_end_player(xmp);
    xmp_release_module(xmp);
    xmp_free_context(xmp);

    // The device writes silence until the song starts, for as long as the
    // program takes to get there (longer on a busy machine): the song's first
    // sound marks where the recording is lined up with it.
    constexpr size_t one_second = 44100 * 2;
    auto first_nonzero = [](const std::vector<int16_t>& samples) {
        size_t i = 0;
        while (i < samples.size() && samples[i] == 0) ++i;
        return i & ~size_t{1};  // a whole frame
    };
    size_t first_sound = first_nonzero(song), first_heard = first_nonzero(heard);
    // Once Escape has stopped the song, the device plays silence until it is
    // closed.
    while (heard.size() > first_heard && heard.back() == 0) heard.pop_back();
    heard.resize(heard.size() + (heard.size() & 1));
    if (first_heard >= first_sound && heard.size() >= first_heard + one_second) {
        size_t lead_in = first_heard - first_sound, length = heard.size() - lead_in;
        if (std::equal(heard.begin() + lead_in, heard.end(), song.begin())) {
            std::printf("the recording is the song: %.2f s after %zu frames of lead-in\n", length / 88200.0,
                        lead_in / 2);
            return 0;
        }
    }
    size_t lead_in = first_heard >= first_sound ? first_heard - first_sound : 0;
    auto differ = std::mismatch(heard.begin() + lead_in, heard.end(), song.begin());
    std::fprintf(stderr, "the recording (%zu samples, sound from %zu; the song's from %zu) is not the song: "
                 "sample %zu differs\n", heard.size(), first_heard, first_sound,
                 static_cast<size_t>(differ.first - heard.begin()));
    return 1;
}
