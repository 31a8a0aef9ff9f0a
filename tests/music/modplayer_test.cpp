// The module-player kit under the soundtrack: its file callbacks, loading
// through them only, and what it does with no song or no output.
#include <gtest/gtest.h>
#include <modplayer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "music/xm_fixture.h"
#include "backends/virtual_time/virtual_time.h"

namespace {

// A file in memory that logs how the kit uses it.
struct MemoryFile {
    // The contents offered to the kit. The fields below record what the kit does with them, and a
    // fresh MemoryFile clears both.
    std::vector<unsigned char> bytes;
    int position = 0;
    int opens = 0;
    int closes = 0;
    std::string opened_name;
    std::vector<std::pair<int, int>> reads;  // position, count
};
// The one file behind all the callbacks. They work on it directly and ignore the handle they are
// given.
MemoryFile file;

// Opening succeeds under any name and starts at the first byte. The handle must not be null, as
// that would mean a failed open.
void* open_file(const char* name) {
    ++file.opens;
    file.opened_name = name;
    file.position = 0;
    return &file;
}
void close_file(void*) { ++file.closes; }
int read_file(void* buffer, int count, void*) {
    // Logs the count asked for, before it is cut to what is left, so the log shows the kit's
    // request and not the result.
    file.reads.emplace_back(file.position, count);
    // A negative count becomes 0 and a long one stops at the end: 17 bytes asked for at position
    // 95 of 100 give 5.
    int n = std::clamp(count, 0, static_cast<int>(file.bytes.size()) - file.position);
    if (n > 0) std::memcpy(buffer, file.bytes.data() + file.position, n);
    file.position += n;
    return n;
}
void seek_file(void*, int offset, signed char mode) {
    // Mode 0 counts from the start, 1 from the current position, and any other from the end. The
    // result is kept within the file, which read_file relies on for its count of bytes left.
    int base = mode == 0 ? 0 : mode == 1 ? file.position : static_cast<int>(file.bytes.size());
    file.position = std::clamp(base + offset, 0, static_cast<int>(file.bytes.size()));
}
int tell_file(void*) { return file.position; }

void install_all() { modplayer_set_file_callbacks(open_file, close_file, read_file, seek_file, tell_file); }

class ModPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        virtual_time::reset();
        file = MemoryFile{};
    }
    // Closes the output while the callbacks are still in place, then takes them away, so the next
    // test starts without any.
    void TearDown() override {
        modplayer_close_output();
        modplayer_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
        virtual_time::reset();
    }
};

TEST_F(ModPlayer, CallbacksAreAllFiveOrNone) {
    // First shows that the output opens with all five in place, so that the failures in the loop
    // can only come from the missing one.
    install_all();
    EXPECT_TRUE(modplayer_open_output(44100, 0));
    modplayer_close_output();
    for (int missing = 0; missing < 5; ++missing) {
        SCOPED_TRACE(testing::Message() << "callback " << missing << " missing");
        modplayer_set_file_callbacks(missing == 0 ? nullptr : open_file, missing == 1 ? nullptr : close_file,
                                     missing == 2 ? nullptr : read_file, missing == 3 ? nullptr : seek_file,
                                     missing == 4 ? nullptr : tell_file);
        EXPECT_FALSE(modplayer_open_output(44100, 0));
        EXPECT_FALSE(virtual_time::audio_output_open());
        EXPECT_EQ(modplayer_load_song("song", nullptr), nullptr);
        // The load must be refused before the file is touched, even when the open callback itself
        // is there.
        EXPECT_EQ(file.opens, 0);
    }
}

TEST_F(ModPlayer, LoadsThroughTheCallbacksAndClosesTheFile) {
    install_all();
    file.bytes = fixture::make_xm({});
    ModSong* song = modplayer_load_song("the song", nullptr);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(file.opened_name, "the song");
    EXPECT_EQ(file.opens, 1);
    // The kit holds on to no file after loading: the one open has its close before
    // modplayer_load_song returns.
    EXPECT_EQ(file.closes, 1);
    ASSERT_FALSE(file.reads.empty());
    EXPECT_EQ(file.reads[0], std::make_pair(0, 17));  // the signature first
    modplayer_free_song(song);
}

TEST_F(ModPlayer, RefusedFilesAreClosedToo) {
    install_all();
    // One letter in the wrong case is enough for the signature not to match.
    std::vector<unsigned char> wrong_signature = fixture::make_xm({});
    wrong_signature[9] = 'm';  // "Extended module: "
    for (const auto& bytes : {wrong_signature, fixture::make_amiga_module(), std::vector<unsigned char>{}}) {
        // Starts the counters again for each file, so one open and one close are expected every
        // time, also for the empty file.
        file = MemoryFile{};
        file.bytes = bytes;
        EXPECT_EQ(modplayer_load_song("song", nullptr), nullptr);
        EXPECT_EQ(file.opens, 1);
        EXPECT_EQ(file.closes, 1);
    }
}

TEST_F(ModPlayer, SampleCallbacksAreNotTaken) {
    install_all();
    file.bytes = fixture::make_xm({});
    // The file itself would load, as the test before last shows, so the null result comes from
    // passing a callback.
    ModSampleCallback callback = [](void*, int, int) {};
    EXPECT_EQ(modplayer_load_song("song", callback), nullptr);
}

TEST_F(ModPlayer, NullSongAndClosedOutputAreHarmless) {
    modplayer_close_output();  // never opened
    EXPECT_EQ(modplayer_song_order(nullptr), 0);
    EXPECT_FALSE(modplayer_play_song(nullptr));
    modplayer_free_song(nullptr);

    // A song cannot play before the output is open.
    install_all();
    file.bytes = fixture::make_xm({});
    ModSong* song = modplayer_load_song("song", nullptr);
    ASSERT_NE(song, nullptr);
    // Nothing in this test opens the output, so playing is refused although the song is loaded,
    // and its position stays at 0.
    EXPECT_FALSE(modplayer_play_song(song));
    EXPECT_EQ(modplayer_song_order(song), 0);
    modplayer_free_song(song);
}

}  // namespace
