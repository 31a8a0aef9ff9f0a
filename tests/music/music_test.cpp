// The soundtrack's file layer over the resources, its start and stop with
// their error boxes, and the song position in virtual time.
#include <gtest/gtest.h>
#include <windows.h>
#include <modplayer.h>
#include <xmp.h>

#include <climits>
#include <numeric>
#include <vector>

#include "music/music.h"
#include "music/xm_fixture.h"
#include "backends/virtual_time/virtual_time.h"
#include "kit/silent_output.h"

namespace {

constexpr unsigned song_resource = 158;
constexpr int file_size = 100;
constexpr int rate = 44100;
// 64 rows at speed 6 and 125 BPM: 384 ticks of 20 ms.
constexpr int64_t order_ms = 7680;
// The length of one mixed block. Changes of order are noticed a block at a time, so this is the
// tolerance in the tests below.
constexpr double block_ms = modplayer_block_frames * 1000.0 / rate;

// The byte at position p is p + 1, so a byte read tells where it came from. This holds up to 255
// bytes, after which the values would repeat.
std::vector<unsigned char> counting_bytes(int n) {
    std::vector<unsigned char> bytes(n);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

class Music : public ::testing::Test {
protected:
    void SetUp() override { virtual_time::reset(); }
    // Stops the music while virtual time still has its output, then resets. A test may therefore
    // end with the song playing.
    void TearDown() override {
        music_stop();
        virtual_time::reset();
    }
};

class ResourceFileTest : public Music {
protected:
    void SetUp() override {
        Music::SetUp();
        // The resource has to be in place before it is opened, since the size is taken from it.
        virtual_time::set_resource(song_resource, counting_bytes(file_size));
        handle = resource_open(MAKEINTRESOURCEA(song_resource));
    }
    void TearDown() override {
        // Closes the file before the base class resets the resources under it.
        resource_close(handle);
        Music::TearDown();
    }
    // The handle is untyped, as the module player passes it around; the cast lets the tests look
    // at size and position.
    ResourceFile& file() { return *static_cast<ResourceFile*>(handle); }
    void* handle = nullptr;
};

TEST_F(ResourceFileTest, OpensTheResourceAtItsStart) {
    EXPECT_EQ(file().size, file_size);
    EXPECT_EQ(file().position, 0);
    EXPECT_EQ(resource_tell(handle), 0);
}

TEST_F(ResourceFileTest, ReadAcrossTheEndCopiesWhatIsLeftThenNothing) {
    std::vector<unsigned char> buffer(200, 0xEE);
    // Starts at 90 of 100, so 10 of the 100 bytes asked for are left. They are numbered 91 to 100.
    resource_seek(handle, file_size - 10, 0);
    EXPECT_EQ(resource_read(buffer.data(), 100, handle), 10);
    EXPECT_EQ(resource_tell(handle), file_size);
    EXPECT_EQ(buffer[0], file_size - 9);
    EXPECT_EQ(buffer[9], file_size);
    EXPECT_EQ(buffer[10], 0xEE);  // nothing past what was left

    // A second read at the end copies nothing and doesn't move. Refilling the buffer shows that
    // not even its first byte is written.
    buffer.assign(200, 0xEE);
    EXPECT_EQ(resource_read(buffer.data(), 100, handle), 0);
    EXPECT_EQ(resource_tell(handle), file_size);
    EXPECT_EQ(buffer[0], 0xEE);
}

// A read of count bytes at from, with the bytes that must be copied and the position that must
// follow.
struct ReadCase {
    int from;
    int count;
    int copied;
    int position_after;
};

TEST_F(ResourceFileTest, ReadCopiesAndMoves) {
    // At 99 a read of 2 gets the single last byte. From 50, adding INT_MAX to the position would
    // pass the range of int, so the count has to be compared with the 50 bytes left instead.
    const ReadCase cases[] = {
        {0, 40, 40, 40},        {0, file_size, file_size, file_size},
        {30, 0, 0, 30},         {99, 1, 1, 100},
        {99, 2, 1, 100},        {100, 1, 0, 100},
        {50, INT_MAX, 50, 100},  // no overflow on the way to the end
        {50, -5, 0, 50},         // a negative count reads nothing
        {50, INT_MIN, 0, 50},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "read " << c.count << " at " << c.from);
        // One byte more than the file, so that there is still a marker to check behind a read of
        // all 100 bytes.
        std::vector<unsigned char> buffer(file_size + 1, 0xEE);
        resource_seek(handle, c.from, 0);
        EXPECT_EQ(resource_read(buffer.data(), c.count, handle), c.copied);
        EXPECT_EQ(resource_tell(handle), c.position_after);
        for (int i = 0; i < c.copied; ++i) ASSERT_EQ(buffer[i], c.from + i + 1);
        EXPECT_EQ(buffer[c.copied], 0xEE);
    }
}

struct SeekCase {
    int offset;
    signed char mode;
    int position_after;  // from position 50
};

TEST_F(ResourceFileTest, SeekModesStayWithinTheFile) {
    // Modes 0, 1 and 2 count from the start, the current position and the end; with any other mode
    // the position stays at 50. Results outside the file stop at its ends: 50 + 60 gives 100 and
    // 50 - 60 gives 0.
    const SeekCase cases[] = {
        {10, 0, 10},
        {10, 1, 60},
        {-10, 2, 90},
        {0, 2, file_size},
        {200, 0, 100},
        {60, 1, 100},
        {5, 2, 100},
        {INT_MAX, 1, 100},
        {10, 3, 50},
        {-10, 3, 50},
        {10, -1, 50},
        {10, 127, 50},
        // Never before the first byte.
        {-10, 0, 0},
        {-60, 1, 0},
        {-200, 2, 0},
        {INT_MIN, 1, 0},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " mode " << int(c.mode));
        // Brings every case back to 50, as the file stays open from one case to the next.
        resource_seek(handle, 50, 0);
        resource_seek(handle, c.offset, c.mode);
        EXPECT_EQ(resource_tell(handle), c.position_after);
    }
}

TEST_F(Music, MissingResourceOpensEmpty) {
    virtual_time::remove_resource(song_resource);
    void* handle = resource_open(MAKEINTRESOURCEA(song_resource));
    // A missing resource still gives a handle, to an empty file. The failure shows later, when the
    // song can't be read from it.
    ASSERT_NE(handle, nullptr);
    unsigned char buffer[17] = {};
    EXPECT_EQ(static_cast<ResourceFile*>(handle)->size, 0);
    EXPECT_EQ(resource_read(buffer, 17, handle), 0);
    resource_seek(handle, 5, 0);
    EXPECT_EQ(resource_tell(handle), 0);
    resource_close(handle);
}

// Checks that there is one box before reading it. The assertion leaves only this helper, so the
// calling test goes on after a failure.
void expect_one_box(const char* text) {
    ASSERT_EQ(virtual_time::message_boxes().size(), 1u);
    const auto& box = virtual_time::message_boxes()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "Sound Error");
    EXPECT_EQ(box.type, UINT{MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND});
}

TEST_F(Music, NoSongBeforeStart) { EXPECT_EQ(music_order(), 0); }

TEST_F(Music, NoSoundDeviceStopsTheShow) {
    // A song that loads, so the box can only be about the device.
    virtual_time::set_resource(song_resource, fixture::make_xm({}));
    virtual_time::fail_call(platform::Call::AudioOpen, 1, 1);
    // music_start returns true for failure, like the other setup functions of the show.
    EXPECT_TRUE(music_start());
    expect_one_box("no sound support detected");
    EXPECT_FALSE(virtual_time::audio_output_open());
    EXPECT_EQ(music_order(), 0);
}

TEST_F(Music, SongThatCannotLoadStopsTheShowWithTheOutputLeftOpen) {
    // The first 100 bytes still hold the whole 17-byte signature, so this file gets past that
    // check and fails further in.
    std::vector<unsigned char> truncated_xm = fixture::make_xm({});
    truncated_xm.resize(100);
    struct Case {
        const char* what;
        bool present;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"shorter than the signature", true, {'E', 'x', 't', 'e', 'n', 'd'}},
        {"an Amiga module", true, fixture::make_amiga_module()},
        {"a cut-off XM", true, truncated_xm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the box of the case before, as each case expects exactly one.
        virtual_time::reset();
        if (c.present)
            virtual_time::set_resource(song_resource, c.bytes);
        else
            virtual_time::remove_resource(song_resource);
        EXPECT_TRUE(music_start());
        expect_one_box("Error loading song");
        EXPECT_EQ(music_order(), 0);
        // The output is opened before the song is loaded, so a bad song leaves it open and
        // music_stop has to close it.
        EXPECT_TRUE(virtual_time::audio_output_open());

        // Nothing loaded: the stop only closes the output.
        music_stop();
        EXPECT_FALSE(virtual_time::audio_output_open());
        EXPECT_EQ(virtual_time::message_boxes().size(), 1u);
    }
}

TEST_F(Music, StopWithoutStartIsHarmless) {
    music_stop();
    music_stop();
    EXPECT_TRUE(virtual_time::message_boxes().empty());
    EXPECT_EQ(music_order(), 0);
}

// The order list plays patterns 0, 1, 1, 0: the position is the order, not
// the pattern.
fixture::XmSong four_orders() {
    fixture::XmSong song;
    // Orders 1 and 2 both play pattern 1, so a position that reported the pattern would miss the
    // change between them.
    song.orders = {0, 1, 1, 0};
    song.patterns = 2;
    return song;
}

TEST_F(Music, OrderFollowsTheSoundHeardAndWrapsAtTheEnd) {
    virtual_time::set_resource(song_resource, fixture::make_xm(four_orders()));
    ASSERT_FALSE(music_start());
    EXPECT_TRUE(virtual_time::message_boxes().empty());

    struct Change {
        int64_t at_ms;
        int order;
    };
    std::vector<Change> changes;
    int order = music_order();
    EXPECT_EQ(order, 0);
    // Goes through all four orders one millisecond at a time, and 1000 ms further to catch the
    // return to order 0.
    for (int64_t t = 1; t <= 4 * order_ms + 1000; ++t) {
        virtual_time::set_time_ms(t);
        // Notes the time and the new order, and takes it over as the current one in the same
        // statement.
        if (int now = music_order(); now != order) changes.push_back({t, order = now});
    }
    // Reported at the first block that holds sound of the new order: never
    // late, and early by at most one block.
    const int expected[] = {1, 2, 3, 0};
    // An assertion, because the loop below reads expected with the same index.
    ASSERT_EQ(changes.size(), std::size(expected));
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "change " << i);
        // The first change is due after one whole order, so the times are 7680, 15360, 23040 and
        // 30720 ms.
        int64_t boundary_ms = int64_t(i + 1) * order_ms;
        EXPECT_EQ(changes[i].order, expected[i]);
        EXPECT_LE(changes[i].at_ms, boundary_ms + 1);
        EXPECT_GE(changes[i].at_ms, boundary_ms - block_ms - 1);
    }
}

TEST_F(Music, OrderHeardLagsTheOrderMixedByTheOutputsLatency) {
    // The device takes `latency` frames ahead of what is heard: by then the
    // mixer has long passed into order 1, and the order reported still
    // changes only when order 1 is heard.
    for (int latency : {0, 10000, 40000}) {
        SCOPED_TRACE(testing::Message() << latency << " frames of latency");
        virtual_time::reset();
        virtual_time::set_audio_latency_frames(latency);
        virtual_time::set_resource(song_resource, fixture::make_xm(four_orders()));
        ASSERT_FALSE(music_start());
        // Negative until order 1 is first reported, which also ends the loop.
        int64_t changed_ms = -1;
        for (int64_t t = 1; t <= order_ms + 1000 && changed_ms < 0; ++t) {
            virtual_time::set_time_ms(t);
            if (music_order() == 1) changed_ms = t;
        }
        // At 7680 ms 338688 frames have been heard; with a latency of 40000 the device has taken
        // 378688 by then. A position read from the mixer would change about 907 ms early.
        EXPECT_EQ(virtual_time::audio_frames_played(), changed_ms * rate / 1000 + latency)
            << "the device takes its sound ahead";
        EXPECT_LE(changed_ms, order_ms + 1);
        EXPECT_GE(changed_ms, order_ms - block_ms - 1);
        music_stop();
    }
}

TEST_F(Music, SoundtrackOrdersLastThreeHundredEightyFourTicksEach) {
    // The real module: 36 orders of 384 ticks at 130 BPM, 2.5 / 130 s a tick.
    constexpr double order_seconds = 384 * 2.5 / 130;
    ASSERT_FALSE(music_start());
    std::vector<int64_t> changes_ms;
    int order = music_order();
    for (int64_t t = 1; t <= 36 * order_seconds * 1000 + 1000; ++t) {
        virtual_time::set_time_ms(t);
        int now = music_order();
        if (now == order) continue;
        // Each change goes to the very next order, so none is skipped, and 35 is followed by 0.
        EXPECT_EQ(now, (order + 1) % 36) << t << " ms";
        order = now;
        changes_ms.push_back(t);
    }
    ASSERT_EQ(changes_ms.size(), 36u);
    EXPECT_EQ(order, 0) << "after order 35 the song starts again";
    // Counts from 1 because change n comes after n whole orders, while the list starts at 0.
    for (size_t n = 1; n <= changes_ms.size(); ++n) {
        double boundary_ms = n * order_seconds * 1000;
        EXPECT_LE(changes_ms[n - 1], boundary_ms + 1) << "order " << n;
        EXPECT_GE(changes_ms[n - 1], boundary_ms - block_ms - 1) << "order " << n;
    }
}

TEST_F(Music, ALeapInTimeStillPlaysEveryBlock) {
    virtual_time::set_resource(song_resource, fixture::make_xm(four_orders()));
    ASSERT_FALSE(music_start());
    // One jump of 19200 ms, to the middle of order 2. The position must be right without any stops
    // on the way, and all 846720 frames must have been taken.
    virtual_time::set_time_ms(2 * order_ms + order_ms / 2);
    EXPECT_EQ(music_order(), 2);
    EXPECT_EQ(virtual_time::audio_frames_played(), (2 * order_ms + order_ms / 2) * rate / 1000);
}

// Renders the module with libxmp alone, as the reference for what the device should hear. Format 0
// means signed 16-bit stereo, so samples counts left and right values separately, and the buffer
// size is given in bytes. The last argument of xmp_play_buffer, 0, lets the song repeat without
// end.
std::vector<int16_t> render_with_libxmp(const std::vector<unsigned char>& module, size_t samples) {
    xmp_context xmp = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(xmp, module.data(), static_cast<long>(module.size())), 0);
    EXPECT_EQ(xmp_start_player(xmp, rate, 0), 0);
    std::vector<int16_t> sound(samples);
    xmp_play_buffer(xmp, sound.data(), static_cast<int>(samples * sizeof(int16_t)), 0);
    xmp_end_player(xmp);
    xmp_release_module(xmp);
    xmp_free_context(xmp);
    return sound;
}

TEST_F(Music, DeviceHearsExactlyWhatLibxmpRenders) {
    auto module = fixture::make_xm(four_orders());
    virtual_time::set_resource(song_resource, module);
    // Turned on before the start, so that the recording holds the very first block.
    virtual_time::capture_audio(true);
    ASSERT_FALSE(music_start());
    // Uneven steps, past the first change of order.
    const int64_t steps_ms[] = {7, 13, 1, 29, 250, 3};
    for (int64_t t = 0, i = 0; t < order_ms + 500; t += steps_ms[i++ % std::size(steps_ms)]) {
        virtual_time::set_time_ms(t);
        music_order();
    }
    std::vector<int16_t> heard = virtual_time::captured_audio();
    // Two values per frame: 7680 ms are 338688 frames or 677376 values. More than that must have
    // been heard, so the comparison goes past the change of order.
    ASSERT_GT(heard.size(), size_t(order_ms * rate / 1000 * 2));
    // Two silent recordings would also be equal, so there has to be some sound in this one.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t s) { return s != 0; }));
    EXPECT_TRUE(heard == render_with_libxmp(module, heard.size()));
}

TEST_F(Music, StopEndsPlaybackAndForgetsTheSong) {
    virtual_time::set_resource(song_resource, fixture::make_xm(four_orders()));
    ASSERT_FALSE(music_start());
    virtual_time::set_time_ms(order_ms + 100);
    EXPECT_EQ(music_order(), 1);
    music_stop();
    EXPECT_FALSE(virtual_time::audio_output_open());
    // Taken after the stop: a second later the count must be the same, so the device takes nothing
    // more.
    int64_t played = virtual_time::audio_frames_played();
    virtual_time::advance_ms(1000);
    EXPECT_EQ(music_order(), 0);
    EXPECT_EQ(virtual_time::audio_frames_played(), played);
    EXPECT_TRUE(virtual_time::message_boxes().empty());
}

// Without a sound device (--silent) the song is taken at the rate it would
// be heard and dropped: its orders change when they would with a device,
// with no device opened, none asked for, and the song stopped as usual.
TEST_F(Music, SilentSongKeepsItsPaceWithoutADevice) {
    virtual_time::set_resource(song_resource, fixture::make_xm(four_orders()));
    virtual_time::fail_call(platform::Call::AudioOpen, 1, 1, 100);  // no device, should one be asked for
    silent_output::choose(true);
    bool failed = music_start();
    // Put back before the assertion, which would leave the test on a failure and keep the silent
    // output chosen for the tests that follow.
    silent_output::choose(false);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(virtual_time::message_boxes().empty());
    EXPECT_FALSE(virtual_time::audio_output_open());

    std::vector<int64_t> changes_ms;
    int order = music_order();
    // Time goes in steps of 3 ms here, so the tolerances below are 3 ms where the test with a
    // device allows 1.
    for (int64_t t = 1; t <= 4 * order_ms + 1000; t += 3) {
        virtual_time::set_time_ms(t);
        if (int now = music_order(); now != order) {
            EXPECT_EQ(now, (order + 1) % 4) << t << " ms";
            order = now;
            changes_ms.push_back(t);
        }
    }
    ASSERT_EQ(changes_ms.size(), 4u);
    for (size_t n = 1; n <= changes_ms.size(); ++n) {
        int64_t boundary_ms = int64_t(n) * order_ms;
        EXPECT_LE(changes_ms[n - 1], boundary_ms + 3) << "order " << n;
        EXPECT_GE(changes_ms[n - 1], boundary_ms - block_ms - 3) << "order " << n;
    }
    // The song has moved on through all its orders, yet no frame went to a device.
    EXPECT_EQ(virtual_time::audio_frames_played(), 0);

    music_stop();
    EXPECT_EQ(music_order(), 0);
    // The stop must also free the song on this path, not just forget its position.
    EXPECT_EQ(virtual_time::live_objects().songs, 0);
}

}  // namespace
