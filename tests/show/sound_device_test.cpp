// The sound device going mid-show (unplugged headphones, a sound server that
// went away) and a device coming back: the show stays on the song's time,
// silent meanwhile, and the device that comes plays on from where the song
// is. Each case runs the short song with the device gone for a while and
// holds the run against the same run with the device there throughout: the
// same scenes at the same moments, the same end, and every frame of sound
// the device took the frame the undisturbed device took at that moment.
#include <map>

#include "show/show.h"

namespace {

constexpr int sound_rate = 44100;
// The stand-in looks for the device at every look into the message queue:
// a frame's refresh apart at the most.
constexpr int64_t look_ms = 1000 / 60 + 1;
// Without the system's notice a device is looked for once a second.
constexpr int64_t unnoticed_ms = 1000;
// The clock takes the song in whole frames from the loss, the device from
// its start: the two may part by a frame or two.
constexpr int64_t rounding_frames = 2;

int64_t frame_at(int64_t ms) { return ms * sound_rate / 1000; }

// What the device took, by its position on the clock's timeline.
struct Heard {
    std::map<int64_t, std::vector<int16_t>> chunks;  // first frame's position: its frames

    void take(const int16_t* frames, int count, int64_t position) {
        chunks[position].assign(frames, frames + 2 * count);
    }
    int64_t first() const { return chunks.begin()->first; }
    int64_t end() const { return chunks.rbegin()->first + static_cast<int64_t>(chunks.rbegin()->second.size() / 2); }
    // The frames one after the other from the first position, with no gap.
    std::vector<int16_t> whole() const {
        std::vector<int16_t> all;
        for (const auto& [position, frames] : chunks) {
            EXPECT_EQ(position, first() + static_cast<int64_t>(all.size() / 2)) << "a gap in the undisturbed sound";
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    }
};

struct Undisturbed {
    show::Outcome outcome;
    int64_t first = 0;  // the position of the song's first frame
    std::vector<int16_t> song;
};

const Undisturbed& undisturbed() {
    static Undisturbed u;
    static bool run = false;
    if (run) return u;
    run = true;
    show::fresh_program(show::Song::paced, false);
    Heard heard;
    show::Watching watching;
    watching.every_sound = [&](const int16_t* frames, int count, int64_t position) {
        heard.take(frames, count, position);
    };
    u.outcome = show::run_program(std::move(watching));
    u.first = heard.first();
    u.song = heard.whole();
    return u;
}

struct Loss {
    const char* what;
    int64_t gone_ms;
    int64_t back_ms;  // -1: never
    bool told;        // the system tells that a device came
};

void PrintTo(const Loss& loss, std::ostream* out) { *out << loss.what; }

// The paced song's show: the sunrise to 11 s, the drop-in's wait to 16 s, the
// title to 19 s, the zoomer to 24.5 s, then the closing pictures.
const Loss losses[] = {
    {"during the sunrise, one plugged in", 2000, 5000, true},
    {"during the drop-in's wait, one found at a look in the title", 14000, 17300, false},
    {"in the title, back in the zoomer", 18200, 21000, true},
    {"for a moment in the zoomer", 22000, 22040, true},
    {"during the closing pictures, one plugged in", 30000, 33000, true},
    {"in the zoomer, never to come back", 20000, -1, true},
};

class SoundDevice : public test::Fresh, public ::testing::WithParamInterface<Loss> {};

TEST_P(SoundDevice, GoesAndComesBackWithTheShowOnTheSongsTime) {
    const Loss& loss = GetParam();
    const Undisturbed& before = undisturbed();
    ASSERT_FALSE(before.song.empty());

    show::fresh_program(show::Song::paced, false);
    virtual_time::script_sound_device(loss.gone_ms, false);
    if (loss.back_ms >= 0) virtual_time::script_sound_device(loss.back_ms, true, loss.told);
    Heard heard;
    show::Watching watching;
    watching.every_sound = [&](const int16_t* frames, int count, int64_t position) {
        heard.take(frames, count, position);
    };
    show::Outcome o = show::run_program(std::move(watching));

    // The show as it was: the same scenes at the same moments, the same end.
    EXPECT_EQ(show::timeline(o), show::timeline(before.outcome));
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.boxes.empty()) << "a device that goes is no failure";
    show::expect_all_released(o);

    // Silent from the loss to the device's return.
    const int64_t gone = frame_at(loss.gone_ms), back = loss.back_ms < 0 ? INT64_MAX : frame_at(loss.back_ms);
    ASSERT_FALSE(heard.chunks.empty());
    EXPECT_EQ(heard.first(), before.first);
    auto after_gap = heard.chunks.lower_bound(gone);
    ASSERT_NE(after_gap, heard.chunks.begin());
    auto last_before = std::prev(after_gap);
    EXPECT_LE(last_before->first + static_cast<int64_t>(last_before->second.size() / 2), gone + frame_at(look_ms))
        << "the device took sound after it had gone";
    if (loss.back_ms < 0) {
        EXPECT_EQ(after_gap, heard.chunks.end()) << "sound without a device";
        return;
    }
    ASSERT_NE(after_gap, heard.chunks.end()) << "the sound never came back";
    EXPECT_GE(after_gap->first, back);
    EXPECT_LE(after_gap->first, back + frame_at(loss.told ? look_ms : unnoticed_ms + look_ms))
        << "the device that came was opened late";
    EXPECT_GE(heard.end(), before.first + static_cast<int64_t>(before.song.size() / 2) - frame_at(look_ms))
        << "the sound stopped before the show's end";

    // Before the loss, the song as it was. After the return, the song where
    // it is by then: every frame the one heard at that moment without the
    // loss, to a frame or two of rounding that stays the same to the end.
    auto song_from = [&](int64_t position) { return (position - before.first) * 2; };
    for (auto chunk = heard.chunks.begin(); chunk != after_gap; ++chunk) {
        const auto& [position, frames] = *chunk;
        ASSERT_TRUE(std::equal(frames.begin(), frames.end(), before.song.begin() + song_from(position)))
            << "the sound before the loss differs at frame " << position;
    }
    std::vector<int16_t> after;
    for (auto chunk = after_gap; chunk != heard.chunks.end(); ++chunk) {
        ASSERT_EQ(chunk->first, after_gap->first + static_cast<int64_t>(after.size() / 2)) << "a gap after the return";
        after.insert(after.end(), chunk->second.begin(), chunk->second.end());
    }
    int64_t from = song_from(after_gap->first);
    size_t n = std::min(after.size(), before.song.size() - from - 2 * rounding_frames);
    int64_t offset = -rounding_frames - 1;
    for (int64_t o = -rounding_frames; o <= rounding_frames && offset < -rounding_frames; ++o)
        if (std::equal(after.begin(), after.begin() + n, before.song.begin() + from + 2 * o)) offset = o;
    EXPECT_GE(offset, -rounding_frames) << "the sound after the return is not the song at that moment";
}

INSTANTIATE_TEST_SUITE_P(Show, SoundDevice, ::testing::ValuesIn(losses));

}  // namespace
