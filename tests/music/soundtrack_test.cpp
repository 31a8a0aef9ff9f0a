// The committed soundtrack, resources/soundtrack.xm, read as an XM file:
// its header, the length of every order (the scenes are paced on the order
// number, so each must last exactly 384 ticks), the integrity of patterns
// and instruments, and that the generator in tools/module still writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads an Extended Module file from raw bytes into plain structs and checks them against the
// timing the show needs. Reader gives bounds-checked access to fields; parse walks header,
// patterns and instruments in file order, leaving the variable-sized parts to unpack and
// parse_instrument. The suite fixture parses the file once and its tests share the result
// read-only. time_orders replays the order list to count ticks, both for the real song and for the
// small faulty songs of TimingFaultTest. The last test rebuilds the generator and compares its
// output with the file.
const fs::path kSourceDir = MORVANE_SOURCE_DIR;
const fs::path kModulePath = kSourceDir / "resources" / "soundtrack.xm";

constexpr int kOrders = 36;
constexpr int kBpm = 130;
constexpr int kTicksPerOrder = 384;
constexpr std::size_t kMaxFileSize = 2 * 1024 * 1024;
constexpr int kKeyOff = 97;
// The size stored at offset 60 counts from its own first byte, so patterns begin at 60 plus that
// value: a size of 276 puts the first at 336.
constexpr int kHeaderFixedPart = 60;  // bytes before the header size field counts

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads little-endian fields and refuses to run past the end.
class Reader {
public:
    explicit Reader(const Bytes& b) : bytes_(b) {}
    // With n of 0 an offset equal to the file size still passes, which parse_instrument uses to
    // check where the sample data ends.
    void need(std::size_t at, std::size_t n) const {
        if (at + n > bytes_.size()) throw std::out_of_range("field past the end at " + std::to_string(at));
    }
    int u8(std::size_t at) const {
        need(at, 1);
        return bytes_[at];
    }
    // The shift binds tighter than the or, so the second byte becomes the high one: 04 01 reads as
    // 0x0104.
    int u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    // The high half turns unsigned before the shift, because a value from 0x8000 up would not fit
    // a signed int once moved by 16 bits.
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
    std::string text(std::size_t at, std::size_t n) const {
        need(at, n);
        return std::string(bytes_.begin() + at, bytes_.begin() + at + n);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    // Held by reference, so the bytes must outlive the Reader.
    const Bytes& bytes_;
};

struct Cell {
    int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct Pattern {
    int rows = 0;
    std::vector<std::vector<Cell>> cells;  // [row][channel]
};

struct Sample {
    std::uint32_t length, loop_start, loop_length;  // bytes
    int type;
};

struct Instrument {
    int samples = 0;
    // These stay 0 for an instrument without samples, since parse_instrument returns before it
    // reads them.
    int envelope_points = 0, sustain = 0, envelope_type = 0;
    std::vector<Sample> sample_headers;
};

struct Module {
    int channels = 0, speed = 0, bpm = 0, flags = 0, song_length = 0, restart = 0;
    std::vector<int> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    std::size_t end = 0;  // offset just after the last sample's data
};

// Expands packed cells row by row, channel by channel, and insists that they use up exactly `size`
// bytes. Fields that are not stored keep the 0 of a fresh Cell.
std::vector<std::vector<Cell>> unpack(const Reader& r, std::size_t at, std::size_t size, int rows, int channels) {
    std::vector<std::vector<Cell>> cells(rows, std::vector<Cell>(channels));
    const std::size_t end = at + size;
    for (auto& row : cells)
        for (Cell& c : row) {
            // Checked at the start of a cell; a last cell that runs over the end is caught by the
            // comparison after the loops.
            if (at >= end) throw std::runtime_error("packed pattern data ends early");
            int present = 0x1F;
            // A set high bit marks a mask of the fields that follow: 0x83 leaves 0x03, so note and
            // instrument are read, and a lone 0x80 is an empty cell. Without that bit the byte is
            // itself the note, so it is not consumed here and all five fields are read.
            if (r.u8(at) & 0x80) present = r.u8(at++) & 0x1F;
            int* fields[] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.param};
            for (int f = 0; f < 5; ++f)
                if (present & 1 << f) *fields[f] = r.u8(at++);
        }
    if (at != end) throw std::runtime_error("packed pattern data longer than its rows");
    return cells;
}

// Fills `in` from the instrument at `at` and returns the offset just after its last sample, where
// the next instrument begins.
std::size_t parse_instrument(const Reader& r, std::size_t at, Instrument& in) {
    const std::uint32_t size = r.u32(at);
    in.samples = r.u16(at + 27);
    std::size_t pos = at + size;
    // Without samples nothing follows the header, and the fields further on need not exist.
    if (in.samples == 0) return pos;
    const std::uint32_t sample_header_size = r.u32(at + 29);
    in.envelope_points = r.u8(at + 225);
    in.sustain = r.u8(at + 227);
    in.envelope_type = r.u8(at + 233);
    // The sample headers stand together before the data of the first sample, so they are read in
    // one pass and the data lengths are added in a second.
    for (int s = 0; s < in.samples; ++s, pos += sample_header_size)
        in.sample_headers.push_back({r.u32(pos), r.u32(pos + 4), r.u32(pos + 8), r.u8(pos + 14)});
    for (const Sample& s : in.sample_headers) pos += s.length;
    // Sample data is skipped, not read, so a length reaching past the end would otherwise go
    // unnoticed until a later read.
    r.need(pos, 0);
    return pos;
}

Module parse(const Bytes& bytes) {
    const Reader r(bytes);
    Module m;
    m.song_length = r.u16(64);
    m.restart = r.u16(66);
    m.channels = r.u16(68);
    const int patterns = r.u16(70);
    const int instruments = r.u16(72);
    m.flags = r.u16(74);
    m.speed = r.u16(76);
    m.bpm = r.u16(78);
    for (int i = 0; i < m.song_length; ++i) m.orders.push_back(r.u8(80 + i));
    // The stored header size is followed rather than a fixed offset, and the same goes for the
    // pattern, instrument and sample headers below.
    std::size_t pos = kHeaderFixedPart + r.u32(60);
    for (int p = 0; p < patterns; ++p) {
        Pattern pat;
        pat.rows = r.u16(pos + 5);
        // Must be read before pos moves on: the offsets 5 and 7 count from the start of the
        // pattern header, whose own length is its first field.
        const int packed = r.u16(pos + 7);
        pos += r.u32(pos);
        pat.cells = unpack(r, pos, packed, pat.rows, m.channels);
        pos += packed;
        m.patterns.push_back(std::move(pat));
    }
    for (int i = 0; i < instruments; ++i) {
        Instrument in;
        pos = parse_instrument(r, pos, in);
        m.instruments.push_back(std::move(in));
    }
    m.end = pos;
    return m;
}

class SoundtrackTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new Bytes(read_file(kModulePath));
        module_ = new Module(parse(*bytes_));
    }
    static void TearDownTestSuite() {
        delete module_;
        delete bytes_;
    }
    static const Bytes& bytes() { return *bytes_; }
    static const Module& module() { return *module_; }

private:
    // Raw pointers set and freed by the suite's set-up and tear-down; the accessors dereference
    // them, so they may be called only in between.
    static inline Bytes* bytes_ = nullptr;
    static inline Module* module_ = nullptr;
};

TEST_F(SoundtrackTest, HeaderIsAnXm104SongOf36OrdersAt130Bpm) {
    const Reader r(bytes());
    struct Field {
        const char* name;
        int actual, expected;
    };
    const Field fields[] = {
        {"end-of-name mark 0x1A", r.u8(37), 0x1A},
        {"format version", r.u16(58), 0x0104},
        {"order count", module().song_length, kOrders},
        {"restart position", module().restart, 0},
        {"linear frequency table flag", module().flags & 1, 1},
        {"tempo in BPM", module().bpm, kBpm},
    };
    EXPECT_EQ(r.text(0, 17), "Extended Module: ");
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    // The two speeds that fit 384 ticks into the pattern lengths time_orders accepts: 128 rows at
    // 3, or 64 rows at 6.
    EXPECT_TRUE(module().speed == 3 || module().speed == 6) << "initial speed " << module().speed;
}

TEST_F(SoundtrackTest, PatternsAndInstrumentsAccountForEveryByte) {
    // Equality rules out stray bytes after the last sample; a file that is too short already
    // throws while being parsed.
    EXPECT_EQ(module().end, bytes().size());
    EXPECT_LT(bytes().size(), kMaxFileSize);
    const int instruments = static_cast<int>(module().instruments.size());
    for (int order : module().orders) EXPECT_LT(order, static_cast<int>(module().patterns.size()));
    for (std::size_t p = 0; p < module().patterns.size(); ++p)
        for (const auto& row : module().patterns[p].cells)
            for (const Cell& c : row) {
                EXPECT_LE(c.note, kKeyOff) << "pattern " << p;
                // Instrument numbers in cells count from 1, with 0 for none, so the count itself
                // is still a valid number.
                EXPECT_LE(c.instrument, instruments) << "pattern " << p;
            }
}

TEST_F(SoundtrackTest, SamplesAre16BitWithLoopsInsideThem) {
    constexpr int kLoopBits = 0x03, k16Bit = 0x10;
    constexpr int kEnvelopePoints = 12, kEnvelopeSustain = 0x02;
    for (std::size_t i = 0; i < module().instruments.size(); ++i) {
        const Instrument& in = module().instruments[i];
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        // Stops the test here, because sample_headers[0] below needs a sample to exist.
        ASSERT_EQ(in.samples, 1);
        EXPECT_LE(in.envelope_points, kEnvelopePoints);
        // The sustain point is an index from 0, so it must stay strictly below the number of
        // points.
        if (in.envelope_type & kEnvelopeSustain) {
            EXPECT_LT(in.sustain, in.envelope_points);
        }
        const Sample& s = in.sample_headers[0];
        EXPECT_TRUE(s.type & k16Bit);
        // Lengths are in bytes and a 16-bit value takes two, so an odd number would cut one in
        // half; the loop bounds follow the same rule.
        EXPECT_EQ(s.length % 2, 0u);
        EXPECT_GT(s.length, 0u);
        if (s.type & kLoopBits) {
            EXPECT_EQ(s.loop_start % 2, 0u);
            EXPECT_EQ(s.loop_length % 2, 0u);
            EXPECT_GT(s.loop_length, 0u);
            EXPECT_LE(s.loop_start + s.loop_length, s.length);
        }
    }
}

// Effects that would make an order last other than 384 ticks.
bool changes_length(const Cell& c) {
    constexpr int kJump = 0x0B, kBreak = 0x0D, kExtended = 0x0E;
    constexpr int kPatternLoop = 0x6, kPatternDelay = 0xE;
    // Jump and break count whatever their parameter. The extended effect depends on the high digit
    // of its parameter: 0xE2 is a delay and 0x62 a loop, while other digits pass.
    if (c.effect == kJump || c.effect == kBreak) return true;
    return c.effect == kExtended && (c.param >> 4 == kPatternLoop || c.param >> 4 == kPatternDelay);
}

// Plays the order list's rows as the player counts them: speed effects
// (F01-F1F) take hold on their row; F20 and up set the tempo.
struct Timing {
    std::vector<int> ticks;  // per order
    int final_speed;
    std::vector<std::string> faults;
};

// `speed` is what the song enters with; it carries over from one order to the next and comes back
// as final_speed. Faults are collected, not thrown, so one run reports them all.
Timing time_orders(const Module& m, int speed) {
    constexpr int kSpeedEffect = 0x0F, kTempoFrom = 0x20;
    Timing t;
    for (int o = 0; o < static_cast<int>(m.orders.size()); ++o) {
        const Pattern& p = m.patterns.at(m.orders[o]);
        const std::string where = "order " + std::to_string(o);
        if (p.rows != kTicksPerOrder / 3 && p.rows != kTicksPerOrder / 6)
            t.faults.push_back(where + ": " + std::to_string(p.rows) + " rows");
        int ticks = 0;
        for (int row = 0; row < p.rows; ++row) {
            for (const Cell& c : p.cells[row]) {
                if (changes_length(c)) t.faults.push_back(where + ": a jump, break, loop or delay");
                if (c.effect != kSpeedEffect) continue;
                // Parameters split three ways: 0 is a fault, 1 to 0x1F sets the speed, and from
                // 0x20 up it is a tempo, accepted only if it repeats kBpm.
                if (c.param == 0)
                    t.faults.push_back(where + ": F00 stops the song");
                else if (c.param < kTempoFrom)
                    speed = c.param;
                else if (c.param != kBpm)
                    t.faults.push_back(where + ": tempo change");
                if (c.param && c.param < kTempoFrom && row != 0)
                    t.faults.push_back(where + ": speed change inside the pattern");
            }
            // Added after all channels of the row are read, so a speed set in any of them counts
            // for this row. With 64 rows, going from 6 to 3 at row 32 gives 32*6 + 32*3 = 288
            // ticks.
            ticks += speed;
        }
        t.ticks.push_back(ticks);
    }
    t.final_speed = speed;
    return t;
}

TEST_F(SoundtrackTest, EveryOrderLasts384TicksOnEveryPassThroughTheSong) {
    // If the song ended at speed 3 and order 0 did not set its own, 64 rows would last 192 ticks
    // on the second pass and 384 on the first.
    const Timing first = time_orders(module(), module().speed);
    // The song loops to order 0 keeping the speed it ended with.
    const Timing looped = time_orders(module(), first.final_speed);
    for (const Timing* pass : {&first, &looped}) {
        for (const std::string& fault : pass->faults) ADD_FAILURE() << fault;
        for (std::size_t o = 0; o < pass->ticks.size(); ++o) EXPECT_EQ(pass->ticks[o], kTicksPerOrder) << "order " << o;
    }
}

// The table of faults the timing check must catch, each a small change to
// an otherwise correct one-order song.
struct TimingFault {
    const char* name;
    int rows;
    // An effect of 0 adds no cell, leaving the row count as the fault.
    int row, effect, param;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const TimingFault& f, std::ostream* os) { *os << f.name; }

class TimingFaultTest : public testing::TestWithParam<TimingFault> {};

TEST_P(TimingFaultTest, IsCaught) {
    const TimingFault& f = GetParam();
    Module m;
    m.channels = 2;
    m.orders = {0};
    Pattern p{f.rows, std::vector<std::vector<Cell>>(f.rows, std::vector<Cell>(2))};
    p.cells[0][0] = {.effect = 0x0F, .param = 6};
    // Goes in channel 1, so a fault on row 0 does not overwrite the speed in channel 0 and is read
    // after it.
    if (f.effect) p.cells[f.row][1] = {.effect = f.effect, .param = f.param};
    m.patterns = {p};
    const Timing t = time_orders(m, 6);
    // Either sign will do: 128 rows at speed 6 raise no fault but last 768 ticks, while a pattern
    // break leaves the count at 384 and shows up as a fault.
    EXPECT_TRUE(!t.faults.empty() || t.ticks[0] != kTicksPerOrder);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, TimingFaultTest,
    testing::Values(TimingFault{"rows_for_speed_3_played_at_6", 128, 0, 0, 0},
                    TimingFault{"speed_3_from_mid_pattern", 64, 32, 0x0F, 3},
                    TimingFault{"pattern_break", 64, 40, 0x0D, 0}, TimingFault{"position_jump", 64, 63, 0x0B, 0},
                    TimingFault{"pattern_delay", 64, 10, 0x0E, 0xE2}, TimingFault{"pattern_loop", 64, 10, 0x0E, 0x62},
                    TimingFault{"tempo_change", 64, 0, 0x0F, 0x80}, TimingFault{"song_stop", 64, 5, 0x0F, 0}),
    [](const testing::TestParamInfo<TimingFault>& info) { return std::string(info.param.name); });

// Builds the generator in a scratch folder and writes the module again.
std::optional<Bytes> regenerate(const fs::path& scratch) {
    const fs::path build = scratch / "build";
    const fs::path out = scratch / "soundtrack.xm";
    const std::string quiet = " >" + (scratch / "log.txt").string() + " 2>&1";
    const std::string configure =
        "cmake -S '" + (kSourceDir / "tools" / "module").string() + "' -B '" + build.string() + "'" + quiet;
    // A failed configure gives an empty result, which the caller turns into a skip; a failed build
    // or run after it throws and fails the test.
    if (std::system(configure.c_str()) != 0) return std::nullopt;  // no toolchain here
    const std::string make = "cmake --build '" + build.string() + "' -j 2" + quiet;
    const std::string run = "'" + (build / "make_soundtrack").string() + "' '" + out.string() + "'" + quiet;
    if (std::system(make.c_str()) != 0) throw std::runtime_error("the generator does not build: " + make);
    if (std::system(run.c_str()) != 0) throw std::runtime_error("the generator failed: " + run);
    return read_file(out);
}

TEST_F(SoundtrackTest, GeneratorWritesTheCommittedFileByteForByte) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("morvane_soundtrack_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::optional<Bytes> fresh;
    // A throw ends the test here, before the folder is removed, so log.txt with the output of the
    // failed command stays behind.
    ASSERT_NO_THROW(fresh = regenerate(scratch));
    fs::remove_all(scratch);
    if (!fresh) GTEST_SKIP() << "the generator cannot be built here";
    ASSERT_EQ(fresh->size(), bytes().size());
    EXPECT_TRUE(*fresh == bytes()) << "regenerate with the command in tools/module/main.cpp";
}

}  // namespace
