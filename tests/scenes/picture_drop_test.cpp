// The unrolling pictures: the roll, the frame step, the drop-in before the
// title and the ending, and every way they fail.
#include <algorithm>
#include <atomic>
#include <climits>
#include <new>

#include "display/errors.h"
#include "display/pictures.h"
#include "music/music.h"
#include "music/xm_fixture.h"
#include "scenes/ending.h"
#include "scenes/picture_drop.h"
#include "support.h"

// The scenes take their picture buffers with new (std::nothrow); a test can
// have the next such request of a given size refused.
namespace {
// Size in bytes of the request to refuse; zero refuses nothing.
std::atomic<size_t> refused_bytes{0};
}

// Replaces the global nothrow array new for the whole test program, so a size set here can hit any
// such request, whoever makes it. The refusal works once: it clears refused_bytes before returning
// null, and the next request of that size is served again.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    size_t refused = refused_bytes.load();
    if (refused && size == refused) {
        refused_bytes = 0;
        return nullptr;
    }
    // The throwing form does the real allocation; its exception must be turned into null here,
    // because a noexcept function that let it out would end the program.
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

using test::boxes;
using test::dx_box;
using virtual_time::Call;

constexpr int width = 640;
constexpr int height = 480;
constexpr uint16_t marker = 0xFFFF;       // what the back buffer held before
constexpr uint16_t last_frame = 0xAAAA;   // the frame on screen before a scene
constexpr uint16_t older_frame = 0x5555;  // the frame before that one
constexpr int mixed = -2;                 // a row of more than one colour

// Paints the whole back buffer without flipping, so the flip counts in the tests stay as they
// were. ASSERT_EQ needs a void function and leaves just this helper, so a caller goes on after a
// failed lock.
void fill_back(uint16_t colour) {
    LockedSurface back;
    ASSERT_EQ(lock_surface(back_surface, "", back), Drawing::done);
    // The address of each row is asked for separately because a surface's rows may lie further
    // apart than 640 pixels.
    for (int y = 0; y < height; ++y) std::fill_n(back.row(y), width, colour);
    back_surface->Unlock(nullptr);
}

// The frame on screen and, in the back buffer, the one before it, as a
// scene finds them.
void put_frames_on_screen() {
    // The order matters: the flip brings last_frame to the screen, and only then is the buffer
    // behind it painted with older_frame. This costs one flip, which the flip counts of the
    // drop-in tests include.
    fill_back(last_frame);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    fill_back(older_frame);
}

// The colour of every screen row, `mixed` for a row of more than one.
std::vector<int> screen_rows() {
    // Rows are held as int so that `mixed`, which is -2, cannot be confused with any 16-bit
    // colour.
    auto frame = virtual_time::screen();
    std::vector<int> rows(height);
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = frame.data() + y * width;
        rows[y] = std::all_of(row, row + width, [&](uint16_t p) { return p == row[0]; }) ? row[0] : mixed;
    }
    return rows;
}

// The same, with the rows of a loaded fixture picture as their 1-5-5-5
// values, from the display's 5-6-5 that loading widened them to.
std::vector<int> fixture_rows() {
    auto rows = screen_rows();
    for (int& c : rows)
        if (c != mixed && c != last_frame && c != older_frame) c = ((c >> 1) & 0xFFE0) | (c & 0x1F);
    return rows;
}

// The drop-in draws into whichever buffer comes next, with either of the
// two frames before it below the picture.
bool is_earlier_frame(int colour) { return colour == last_frame || colour == older_frame; }

// Tells whether the code under test gave its lock back: a surface that is still locked refuses a
// second lock. The probe unlocks again at once so that it does not disturb later frames.
bool back_buffer_free() {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (back_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    back_surface->Unlock(nullptr);
    return true;
}

TEST(RollTable, RisesFromZeroTo43) {
    make_roll_table();
    EXPECT_EQ(roll_table[0], 0);
    EXPECT_EQ(roll_table[1], 3);
    EXPECT_EQ(roll_table[9], 12);
    EXPECT_EQ(roll_table[30], 23);
    EXPECT_EQ(roll_table[59], 43);
    // The table may repeat a value but must not fall, otherwise the roll would show picture lines
    // out of order.
    for (int i = 1; i < roll_height; ++i) EXPECT_GE(roll_table[i], roll_table[i - 1]) << i;
}

// A picture whose every line is coloured with its own line number, drawn
// straight by the step.
class Step : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        make_roll_table();
        // The lines hold their plain numbers and go to the step without passing through the
        // loader, so screen_rows can be compared with line numbers directly. The largest, 479,
        // stays clear of the marker.
        for (int y = 0; y < height; ++y) std::fill_n(picture.begin() + y * width, width, uint16_t(y));
        fill_back(marker);
    }
    std::vector<uint16_t> picture = std::vector<uint16_t>(width * height);
};

// The expected line counts follow elapsed * 160 / 1000, rounded down and held at 479: 62 ms gives
// 9.92, so 9; 2993 ms gives 478; 2994 ms gives 479 and completes the picture. INT32_MAX makes sure
// that the calculation does not overflow on the way to the limit.
TEST_F(Step, FramesAtTellingTimes) {
    struct Case {
        int32_t elapsed_ms;
        int lines;
        bool complete;
        std::vector<std::pair<int, int>> screen_shows;  // screen line, picture line
    };
    const Case cases[] = {
        {0, 0, false, {}},
        {62, 9, false, {{0, 20}, {1, 19}, {2, 18}, {3, 17}, {4, 16}, {5, 15}, {6, 14}, {7, 12}, {8, 9}}},
        {1000, 160, false, {{0, 0}, {99, 99}, {100, 203}, {101, 201}, {159, 160}}},
        {2993, 478, false, {{0, 0}, {476, 476}, {477, 478}}},
        {2994, 479, true, {{0, 0}, {477, 477}, {478, 479}}},
        {3000, 479, true, {{478, 479}}},
        {INT32_MAX, 479, true, {{478, 479}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed_ms << " ms");
        // The step before this one flipped the buffers, so the marker has to be painted anew for
        // each case; otherwise lines left by an earlier case could pass for written ones.
        fill_back(marker);
        int flips = virtual_time::flip_count();
        // A new drop for every case, so that no result depends on the times tried before it.
        PictureDrop drop(picture.data());
        EXPECT_EQ(drop.step(c.elapsed_ms), c.complete);
        EXPECT_EQ(drop.lines, c.lines);
        EXPECT_EQ(virtual_time::flip_count(), flips + 1) << "every frame is shown, an empty one too";
        EXPECT_TRUE(back_buffer_free());
        auto rows = screen_rows();
        for (auto [screen_line, picture_line] : c.screen_shows) EXPECT_EQ(rows[screen_line], picture_line);
        for (int y = 0; y < c.lines; ++y) ASSERT_NE(rows[y], mixed) << "line " << y << " is one picture line";
        for (int y = c.lines; y < height; ++y) ASSERT_EQ(rows[y], marker) << "line " << y << " is not written";
    }
}

TEST_F(Step, AboveTheRollThePictureStandsAndAtTheEndTheRollFlattens) {
    PictureDrop drop(picture.data());
    // The argument is the time since the picture began, not since the last frame: the same drop is
    // given 2000 here and 2994 below.
    drop.step(2000);  // 320 lines, the roll on lines 260 to 319
    auto rows = screen_rows();
    for (int y = 0; y < 260; ++y) ASSERT_EQ(rows[y], y);
    EXPECT_EQ(rows[260], 320 + 43) << "the top of the roll";
    EXPECT_EQ(rows[319], 320) << "its bottom shows the next line";
    // After the flip another buffer is at the back. With the marker in it, each line checked below
    // must have been written by this second step.
    fill_back(marker);
    drop.step(2994);
    rows = screen_rows();
    for (int y = 0; y < 478; ++y) ASSERT_EQ(rows[y], y);
}

// After the failure: the step's result, the frames flipped, the display
// still open, the show stopped.
struct StepAfter {
    bool complete;
    int flips;
    bool display_open;
    bool abort;
};
using StepFailure = test::Failure<StepAfter>;

class StepFailing : public Step, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(StepFailing, EndsThePicture) {
    const StepFailure& f = GetParam();
    // The failure is arranged after the fixture has locked and filled the back buffer. Call
    // numbers in the rows therefore count from here, and Lock 1 is the step's own lock.
    f.arrange();
    PictureDrop drop(picture.data());
    EXPECT_EQ(drop.step(1000), f.then.complete);
    EXPECT_EQ(virtual_time::flip_count(), f.then.flips);
    EXPECT_EQ(boxes(), f.boxes);
    EXPECT_EQ(front_surface != nullptr, f.then.display_open);
    EXPECT_EQ(abort_flag.load(), f.then.abort);
    // With the display released there is no back buffer left to lock, so this check depends on
    // front_surface.
    if (front_surface) {
        EXPECT_TRUE(back_buffer_free());
    }
}

// A step that cannot draw reports the picture as complete, which lets a caller's frame loop come
// to an end. Lost surfaces are the exception: they are restored, the frame is flipped and the
// picture goes on. A refused lock closes the display with a report, while a lock without an
// address leaves it open and shows no box.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, StepFailing,
    ::testing::Values(
        StepFailure{"lock_refused",
                    [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                    {{"DX-Error", dx_box("fade lock", DDERR_SURFACEBUSY)}},
                    {true, 0, false, false}},
        StepFailure{"lock_without_address", [] { virtual_time::lock_without_pointer(1); }, {}, {true, 0, true, false}},
        StepFailure{"display_released", [] { ReleaseDirectDraw(); }, {}, {true, 0, false, true}},
        StepFailure{"surfaces_lost_are_restored", [] { virtual_time::lose_surfaces(); }, {}, {false, 1, true, false}}),
    test::row_name);

// The picture the drop-in loads: every line names its own line number.
std::vector<unsigned char> line_numbered_picture() {
    // The numbers 0 to 479 are stored as 1-5-5-5 pixels, which loading widens; fixture_rows turns
    // them back into line numbers.
    return test::Targa{width, height, [](int, int y) { return uint16_t(y); }}.bytes();
}

// Picture 147 and a song of one-second orders.
class DropIn : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        virtual_time::set_resource(147, line_numbered_picture());
        fixture::XmSong song;
        // Eight orders of one second each give the song 8 seconds, well past the 4 seconds for
        // which the scene waits.
        song.orders.assign(8, 0);
        song.patterns = 1;
        song.rows = 40;
        song.speed = 1;
        // A tick lasts 2500 / bpm milliseconds, here 25. With 40 rows of one tick each, an order
        // takes 1000 ms, so the order number is the whole seconds played.
        song.bpm = 100;  // 40 ticks of 25 ms
        virtual_time::set_resource(158, fixture::make_xm(song));
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        make_roll_table();
        put_frames_on_screen();
        // The clock returns to zero after the set-up and just before the song starts, so the times
        // in the tests count from the start of both the song and the scene.
        virtual_time::set_time_ms(0);
        ASSERT_FALSE(music_start());
    }
    void TearDown() override {
        music_stop();
        test::Fresh::TearDown();
    }
    static void expect_whole_picture() {
        auto rows = fixture_rows();
        for (int y = 0; y < 478; ++y) ASSERT_EQ(rows[y], y);
        EXPECT_EQ(rows[478], 479);
        EXPECT_TRUE(is_earlier_frame(rows[479])) << "the last screen line is never written";
    }
};

TEST_F(DropIn, UnrollsThenWaitsForTheFifthOrder) {
    EXPECT_FALSE(drop_in_scene());
    EXPECT_TRUE(boxes().empty());
    // Orders count from zero: the fifth is number 4, and it begins at 4 * 1000 ms, which is where
    // the expected time below comes from.
    EXPECT_GT(music_order(), 3);
    EXPECT_NEAR(virtual_time::now_ms(), 4000, 30);
    EXPECT_LT(virtual_time::flip_count(), 200) << "about 180 frames of unrolling, none while waiting";
    expect_whole_picture();
}

struct Interruption {
    const char* what;
    int64_t at_ms;
    bool close;  // else Escape
};

void script(const Interruption& i) {
    if (i.close)
        virtual_time::script_close(i.at_ms);
    else
        virtual_time::script_key(i.at_ms, VK_ESCAPE);
}

struct DropInInterruption {
    Interruption input;
    // The unrolling is complete at 2994 ms, so an input at 1000 comes in the middle of it and one
    // at 3500 in the wait for the song.
    bool whole_picture;  // it came while waiting
};

// Lets the test framework print a row by its name instead of its raw bytes.
void PrintTo(const DropInInterruption& i, std::ostream* out) { *out << i.input.what; }

class DropInInterrupted : public DropIn, public ::testing::WithParamInterface<DropInInterruption> {};

TEST_P(DropInInterrupted, StopsTheShow) {
    const DropInInterruption& d = GetParam();
    const Interruption& i = d.input;
    script(i);
    EXPECT_TRUE(drop_in_scene());
    // The tolerance is a little more than one frame, as input is noticed between frames.
    EXPECT_NEAR(virtual_time::now_ms(), i.at_ms, 20);
    EXPECT_LE(music_order(), 3);
    // Both inputs make the scene return true, but closing the window alone raises abort_flag;
    // Escape leaves it clear.
    EXPECT_EQ(abort_flag.load(), i.close);
    if (d.whole_picture) {
        expect_whole_picture();
    } else {
        auto rows = fixture_rows();
        EXPECT_EQ(rows[0], 0);
        EXPECT_TRUE(is_earlier_frame(rows[300])) << "not unrolled that far yet";
    }
}

INSTANTIATE_TEST_SUITE_P(EitherPhase, DropInInterrupted,
                         ::testing::Values(DropInInterruption{{"escape_while_unrolling", 1000, false}, false},
                                           DropInInterruption{{"escape_while_waiting", 3500, false}, true},
                                           DropInInterruption{{"window_closed_while_unrolling", 1000, true}, false},
                                           DropInInterruption{{"window_closed_while_waiting", 3500, true}, true}));

// After the failure: the scene's result, the time it ended, the show stopped.
struct SceneAfter {
    bool result;
    int64_t end_ms;
    bool abort;
};
using SceneFailure = test::Failure<SceneAfter>;

class DropInFailing : public DropIn, public ::testing::WithParamInterface<SceneFailure> {};

TEST_P(DropInFailing, ReportsAndStopsOrWaits) {
    const SceneFailure& f = GetParam();
    f.arrange();
    EXPECT_EQ(drop_in_scene(), f.then.result);
    EXPECT_EQ(boxes(), f.boxes);
    EXPECT_NEAR(virtual_time::now_ms(), f.then.end_ms, 30);
    EXPECT_EQ(virtual_time::flip_count(), 1) << "only the test's own frame";
    EXPECT_EQ(abort_flag.load(), f.then.abort);
}

// Without a picture or memory for it the scene returns true at time 0. A step that fails to lock
// merely counts as complete, so the scene still waits for the fifth order at 4000 ms and returns
// false. The refused size is 640 * 480 * 2 = 614400 bytes, the picture buffer at two bytes a
// pixel.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, DropInFailing,
    ::testing::Values(
        SceneFailure{
            "picture_missing",
            [] { virtual_time::remove_resource(147); },
            {{"error", "Bild 147 im RESOURCE nicht gefunden! Error=1814"}, {"DX-Error", dx_box("initgfx", 99999)}},
            {true, 0, false}},
        SceneFailure{"picture_of_another_size",
                     [] { virtual_time::set_resource(147, test::small_picture()); },
                     {{"DX-Error", dx_box("initgfx", 99999)}},
                     {true, 0, false}},
        SceneFailure{"no_ram",
                     [] { refused_bytes = width * height * 2; },
                     {{"Fehler", "no RAM for picture\n-> in Funktion drop_in_scene()"}},
                     {true, 0, false}},
        // The picture counts as complete and the scene waits for the song.
        SceneFailure{"lock_refused",
                     [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                     {{"DX-Error", dx_box("fade lock", DDERR_SURFACEBUSY)}},
                     {false, 4000, false}},
        SceneFailure{"lock_without_address", [] { virtual_time::lock_without_pointer(1); }, {}, {false, 4000, false}},
        SceneFailure{"display_released", [] { ReleaseDirectDraw(); }, {}, {true, 0, true}}),
    test::row_name);

// The closing pictures: each line names its picture (1 to 3) and its line.
uint16_t end_fixture(int picture, int y) { return uint16_t(picture << 8 | y); }

class Ending : public test::Fresh {
protected:
    void SetUp() override {
        test::Fresh::SetUp();
        // The three pictures get the resource ids 133 to 135, in the order in which the ending
        // shows them.
        for (int k = 1; k <= 3; ++k)
            virtual_time::set_resource(132 + k,
                                       test::Targa{320, 240, [k](int, int y) { return end_fixture(k, y); }}.bytes());
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
        make_roll_table();
        put_frames_on_screen();
        virtual_time::set_time_ms(0);
    }
    // Which picture a fixture row shows: 1 to 3, 0 for the frame before the
    // ending, -1 for anything else.
    static int picture_on(int v) {
        // This comparison has to come first: last_frame lies above the largest fixture value and
        // would otherwise come out as -1. A mixed row is negative and does give -1.
        if (v == last_frame) return 0;
        if (v < 0 || v > end_fixture(3, 239)) return -1;
        return v >> 8;
    }
    static void expect_whole(int picture) {
        auto rows = fixture_rows();
        for (int y = 0; y < 478; ++y) ASSERT_EQ(rows[y], end_fixture(picture, y / 2)) << y;
        EXPECT_EQ(rows[478], end_fixture(picture, 239)) << "the roll's last line";
        // Unlike the drop-in, the ending copies the screen into the back buffer before each
        // picture. The last line therefore has to be last_frame itself, and older_frame would be
        // wrong here.
        EXPECT_EQ(picture_on(rows[479]), 0) << "never written, carried from frame to frame";
    }
};

TEST(Doubling, EveryPixelBecomesATwoByTwoBlock) {
    std::vector<uint16_t> small(320 * 240), large(width * height);
    // The factor 7 is odd, so the 16-bit values repeat only after 65536 pixels, and a pixel taken
    // from a neighbouring column or row shows up as a difference.
    for (int i = 0; i < 320 * 240; ++i) small[i] = uint16_t(i * 7 + 1);
    // The last source pixel gets a colour of its own, so the four checks below show that the far
    // corner is doubled too and nothing is cut off at the edge.
    small[239 * 320 + 319] = 0x7C1F;
    double_end_picture(small.data(), large.data());
    for (auto [x, y] : {std::pair{638, 478}, {639, 478}, {638, 479}, {639, 479}})
        EXPECT_EQ(large[y * width + x], 0x7C1F) << x << "," << y;
    // The pixels just outside the corner block belong to the neighbours: column 637 to source
    // column 318, row 477 to source row 238.
    EXPECT_EQ(large[478 * width + 637], small[239 * 320 + 318]);
    EXPECT_EQ(large[477 * width + 639], small[238 * 320 + 319]);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(large[y * width + x], small[y / 2 * 320 + x / 2]) << x << "," << y;
}

TEST_F(Ending, ThreePicturesEachHeldThenTheLastTo14500) {
    ending_scene();
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(abort_flag);
    // Each picture takes 7250 ms, which makes 21750 for the three; the last then stays until 14500
    // ms after its own start, at 29000.
    EXPECT_NEAR(virtual_time::now_ms(), 7250 + 7250 + 14500, 5);
    expect_whole(3);
}

// Every picture is run twice: once broken off in the middle, to see what lies below the roll, and
// once to its end, which leaves it on screen as the background for the next round.
TEST_F(Ending, EachPictureUnrollsOverTheFrameOnScreen) {
    int64_t start = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(testing::Message() << "picture " << k);
        virtual_time::script_key(start + 1500, VK_ESCAPE);
        EXPECT_TRUE(show_end_picture(132 + k));
        auto rows = fixture_rows();
        EXPECT_EQ(picture_on(rows[0]), k);
        EXPECT_EQ(picture_on(rows[300]), k - 1) << "below the roll, the frame that was on screen";
        EXPECT_EQ(picture_on(rows[479]), 0);
        // The flag stays set after the interrupted run and has to be cleared by hand, so that the
        // second run is not broken off as well.
        escape_flag = false;
        start = virtual_time::now_ms();
        EXPECT_FALSE(show_end_picture(132 + k));
        EXPECT_NEAR(virtual_time::now_ms() - start, 7250, 5);
        expect_whole(k);
        start = virtual_time::now_ms();
    }
    EXPECT_TRUE(boxes().empty());
}

struct EndingInterruption {
    Interruption input;
    int64_t end_ms;
};

void PrintTo(const EndingInterruption& i, std::ostream* out) { *out << i.input.what; }

class EndingInterrupted : public Ending, public ::testing::WithParamInterface<EndingInterruption> {};

TEST_P(EndingInterrupted, EndsAtOnceExceptForEscapeInTheFinalWait) {
    const EndingInterruption& i = GetParam();
    script(i.input);
    ending_scene();
    EXPECT_NEAR(virtual_time::now_ms(), i.end_ms, 20);
    // Escape ends the pictures without raising abort_flag; closing the window raises it in every
    // phase.
    EXPECT_EQ(abort_flag.load(), i.input.close);
    EXPECT_TRUE(boxes().empty());
}

// 133 unrolls from 0 and is held to 7250, 134 from 7250 to 14500, 135 from
// 14500 to 21750, and the final wait lasts to 29000.
INSTANTIATE_TEST_SUITE_P(
    EveryPhase, EndingInterrupted,
    ::testing::Values(EndingInterruption{{"escape_while_the_first_unrolls", 1000, false}, 1000},
                      EndingInterruption{{"escape_while_the_first_holds", 5000, false}, 5000},
                      EndingInterruption{{"escape_while_the_second_unrolls", 8250, false}, 8250},
                      EndingInterruption{{"escape_while_the_last_holds", 20000, false}, 20000},
                      EndingInterruption{{"escape_in_the_final_wait", 25000, false}, 29000},
                      EndingInterruption{{"window_closed_while_the_second_holds", 12000, true}, 12000},
                      EndingInterruption{{"window_closed_in_the_final_wait", 25000, true}, 25000}));

// After the failure: the time the ending ended, the show stopped, the
// display still open.
struct EndingAfter {
    int64_t end_ms;
    bool abort;
    bool display_open;
};
using EndingFailure = test::Failure<EndingAfter>;

class EndingFailing : public Ending, public ::testing::WithParamInterface<EndingFailure> {};

TEST_P(EndingFailing, StopsWithItsReport) {
    const EndingFailure& f = GetParam();
    f.arrange();
    ending_scene();
    EXPECT_EQ(boxes(), f.boxes);
    EXPECT_NEAR(virtual_time::now_ms(), f.then.end_ms, 5);
    EXPECT_EQ(abort_flag.load(), f.then.abort);
    EXPECT_EQ(front_surface != nullptr, f.then.display_open);
}

// Each picture makes one BltFast copy of the screen, so refusing the third stops the ending when
// picture 135 starts, at 14500 ms. The two memory rows tell the buffers apart by size: 153600
// bytes for the loaded picture, 614400 for the doubled one.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, EndingFailing,
    ::testing::Values(
        EndingFailure{
            "second_picture_missing",
            [] { virtual_time::remove_resource(134); },
            {{"error", "Bild 134 im RESOURCE nicht gefunden! Error=1814"}, {"DX-Error", dx_box("initgfx", 99999)}},
            {7250, false, false}},
        EndingFailure{"last_picture_of_another_size",
                      [] { virtual_time::set_resource(135, test::small_picture()); },
                      {{"DX-Error", dx_box("initgfx", 99999)}},
                      {14500, false, false}},
        // The first picture counts as complete and is held; the second finds
        // the display released.
        EndingFailure{"lock_refused",
                      [] { virtual_time::fail_call(Call::Lock, 1, DDERR_SURFACEBUSY); },
                      {{"DX-Error", dx_box("fade lock", DDERR_SURFACEBUSY)}},
                      {7250, true, false}},
        // No box: the back buffer was unlocked again for the next frames.
        EndingFailure{"lock_without_address", [] { virtual_time::lock_without_pointer(1); }, {}, {29000, false, true}},
        EndingFailure{"copy_of_the_screen_refused",
                      [] { virtual_time::fail_call(Call::BltFast, 1, DDERR_SURFACEBUSY); },
                      {{"DX-Error", dx_box("BLIT fade", DDERR_SURFACEBUSY)}},
                      {0, false, false}},
        EndingFailure{"copy_refused_for_the_last",
                      [] { virtual_time::fail_call(Call::BltFast, 3, DDERR_GENERIC); },
                      {{"DX-Error", dx_box("BLIT fade", DDERR_GENERIC)}},
                      {14500, false, false}},
        EndingFailure{"display_already_released", [] { ReleaseDirectDraw(); }, {}, {0, true, false}},
        EndingFailure{"no_ram_for_the_picture",
                      [] { refused_bytes = 320 * 240 * 2; },
                      {{"Fehler", "no RAM for picture\n-> in Funktion show_end_picture()"}},
                      {0, false, false}},
        EndingFailure{"no_ram_for_the_doubled_picture",
                      [] { refused_bytes = width * height * 2; },
                      {{"Fehler", "no RAM for picture\n-> in Funktion show_end_picture()"}},
                      {0, false, false}}),
    test::row_name);

}  // namespace
