// Checks that a raw 44100 Hz 16-bit stereo recording is the soundtrack: after
// the silence that the sound device writes before playback starts and up to
// the silence after it stops, every sample equals libxmp's own rendering of
// the module.
//
// With --device-gaps, the device may also have played silence where it ran
// dry for a moment (Wine's ALSA driver does when the machine is busy): the
// song must then go on after each gap exactly where it stopped, and the
// gaps are listed.
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr size_t one_second = rate * 2;
// After a gap the song goes on where it stopped, give or take the song's own
// silent samples that the gap's silence was taken for.
constexpr size_t largest_overlap = 2048;
constexpr size_t resumed_match = 4096;

struct Gap {
    size_t at;      // in the recording
    size_t length;  // samples
};

// Compares from `heard_from` and `song_from` on; true when the rest of the
// recording is the song, with silence of its own in between where `gaps`
// is given.
bool same_with_gaps(const std::vector<int16_t>& heard, size_t h, const std::vector<int16_t>& song, size_t s,
                    std::vector<Gap>* gaps, size_t& differs) {
    while (h < heard.size()) {
        if (s < song.size() && heard[h] == song[s]) {
            ++h, ++s;
            continue;
        }
        if (!gaps || heard[h] != 0) break;
        size_t end = h;
        while (end < heard.size() && heard[end] == 0) ++end;
        // Where does the song go on? Some of the silence before h may have
        // matched silent samples of the song.
        bool resumed = false;
        for (size_t back = 0; back <= largest_overlap && back <= s && !resumed; back += 2) {
            size_t n = std::min({resumed_match, heard.size() - end, song.size() - (s - back)});
            if (std::equal(heard.begin() + end, heard.begin() + end + n, song.begin() + (s - back))) {
                gaps->push_back({h - back, end - h + back});
                h = end, s -= back, resumed = true;
            }
        }
        if (!resumed) break;
    }
    differs = h;
    return h >= heard.size();
}

}  // namespace

int main(int argc, char** argv) {
    bool allow_gaps = argc == 4 && std::strcmp(argv[1], "--device-gaps") == 0;
    if (argc != 3 && !allow_gaps) {
        std::fprintf(stderr, "usage: compare_sound [--device-gaps] MODULE RECORDING\n");
        return 2;
    }
    const char* module = argv[argc - 2];
    const char* recording = argv[argc - 1];
    std::ifstream in(recording, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> heard(bytes.size() / 2);
    std::copy(bytes.begin(), bytes.begin() + heard.size() * 2, reinterpret_cast<char*>(heard.data()));

    xmp_context xmp = xmp_create_context();
    if (xmp_load_module(xmp, module) != 0 || xmp_start_player(xmp, rate, 0) != 0) {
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
    size_t lead_in = first_heard >= first_sound ? first_heard - first_sound : 0;
    std::vector<Gap> gaps;
    size_t differs = lead_in;
    if (first_heard >= first_sound && heard.size() >= first_heard + one_second &&
        same_with_gaps(heard, lead_in, song, 0, allow_gaps ? &gaps : nullptr, differs)) {
        size_t silent = 0;
        for (const Gap& gap : gaps) silent += gap.length;
        std::printf("the recording is the song: %.2f s after %zu frames of lead-in",
                    (heard.size() - lead_in - silent) / 88200.0, lead_in / 2);
        if (allow_gaps)
            std::printf(", with %zu gaps of the device's silence (%.1f ms in all)", gaps.size(), silent / 88.2);
        for (const Gap& gap : gaps) std::printf("; %.0f ms at %.3f s", gap.length / 88.2, (gap.at - lead_in) / 88200.0);
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr,
                 "the recording (%zu samples, sound from %zu; the song's from %zu) is not the song: "
                 "sample %zu differs\n",
                 heard.size(), first_heard, first_sound, differs);
    return 1;
}
