// Checks that a raw 44100 Hz 16-bit stereo recording is the soundtrack: after
// the silence that the sound device writes before playback starts, every
// sample equals libxmp's own rendering of the module.
#include <xmp.h>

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
    if (xmp_load_module(xmp, argv[1]) != 0 || xmp_start_player(xmp, 44100, 0) != 0) return 2;
    std::vector<int16_t> song(heard.size());
    xmp_play_buffer(xmp, song.data(), static_cast<int>(song.size() * 2), 0);

    constexpr size_t one_second = 44100 * 2;
    constexpr size_t largest_lead_in = 8192 * 2;  // samples of silence before the song
    size_t first_sound = 0;
    while (first_sound < song.size() && song[first_sound] == 0) ++first_sound;
    for (size_t lead_in = 0; lead_in <= largest_lead_in && lead_in < heard.size(); lead_in += 2) {
        size_t length = heard.size() - lead_in;
        if (length < first_sound + one_second) break;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i) same = heard[lead_in + i] == song[i];
        if (same) {
            std::printf("the recording is the song: %.2f s after %zu frames of lead-in\n", length / 88200.0,
                        lead_in / 2);
            return 0;
        }
    }
    std::fprintf(stderr, "the recording (%zu samples) is not the song\n", heard.size());
    return 1;
}
