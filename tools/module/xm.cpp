/*
 * Turns a Module into the bytes of an XM file, all multi-byte fields little-endian. serialise
 * passes one Writer through the header, then the patterns, then the instruments, and each helper
 * appends at the end of the shared buffer, so call order is file layout. Size fields come from
 * constants or, for packed pattern data, are patched in afterwards. An oversized or empty order
 * list, a channel mismatch or too many envelope points throws std::invalid_argument, and no bytes
 * are returned.
 */
#include "xm.h"

#include <stdexcept>

namespace xm {
namespace {

constexpr char kSignature[] = "Extended Module: ";
// Players choose their FastTracker 2 playback rules from this name.
constexpr char kTrackerName[] = "FastTracker v2.00   ";
constexpr int kFormatVersion = 0x0104;
// 4 bytes for the size itself, eight 16-bit fields and the 256-byte table: 4 + 16 + 256 = 276.
constexpr int kHeaderSizeField = 276;  // from the size field to the end of the order table
constexpr int kOrderTableSize = 256;
constexpr int kPatternHeaderSize = 9;
// Spans what write_instrument emits from its size field through the reserved bytes, sample header
// excluded, so it must change with any field added there.
constexpr int kInstrumentHeaderSize = 263;
constexpr int kSampleHeaderSize = 40;
constexpr int kNameSize = 22;
constexpr int kEnvelopePoints = 12;
constexpr int kInstrumentReserved = 22;
constexpr std::uint8_t kSampleForwardLoop = 0x01;
constexpr std::uint8_t kSample16Bit = 0x10;
constexpr std::uint8_t kEnvelopeOn = 0x01;
constexpr std::uint8_t kEnvelopeSustain = 0x02;
constexpr std::uint8_t kPackedCell = 0x80;

class Writer {
public:
    void u8(int v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Writes exactly size bytes, cutting longer text and padding shorter, so the fields after it
    // keep their offsets.
    void text(const std::string& s, std::size_t size, char pad) {
        for (std::size_t i = 0; i < size; ++i) u8(i < s.size() ? s[i] : pad);
    }
    void zeros(int n) {
        for (int i = 0; i < n; ++i) u8(0);
    }
    std::size_t size() const { return bytes_.size(); }
    // Overwrites two bytes already written; at + 1 must lie inside the buffer.
    void patch_u16(std::size_t at, int v) {
        bytes_[at] = v & 0xFF;
        bytes_[at + 1] = (v >> 8) & 0xFF;
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

void write_header(Writer& w, const Module& m) {
    if (m.orders.empty() || m.orders.size() > kOrderTableSize) throw std::invalid_argument("order list length");
    w.text(kSignature, 17, ' ');
    w.text(m.name, 20, ' ');
    w.u8(0x1A);
    w.text(kTrackerName, 20, ' ');
    w.u16(kFormatVersion);
    w.u32(kHeaderSizeField);
    w.u16(static_cast<int>(m.orders.size()));
    w.u16(m.restart);
    w.u16(m.channels);
    w.u16(static_cast<int>(m.patterns.size()));
    w.u16(static_cast<int>(m.instruments.size()));
    w.u16(m.linear_frequencies ? 1 : 0);
    w.u16(m.initial_speed);
    w.u16(m.bpm);
    // The table keeps its full 256 bytes however short the song is; the order count written above
    // tells players where it ends.
    for (int i = 0; i < kOrderTableSize; ++i) w.u8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);
}

// Empty and partly filled cells take a flag byte saying which fields follow;
// a full cell is stored as its five bytes.
void write_cell(Writer& w, const Cell& c) {
    // Zero means absent in each field. A cell with only note 49 and instrument 1 gives present = 3
    // and is stored as 0x83, 49, 1; an empty cell is the single byte 0x80. A full cell has no flag
    // byte, so its note must stay below 0x80 to be told apart from one.
    const std::uint8_t present =
        (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) | (c.effect ? 8 : 0) | (c.param ? 16 : 0);
    if (present != 0x1F) w.u8(kPackedCell | present);
    if (c.note) w.u8(c.note);
    if (c.instrument) w.u8(c.instrument);
    if (c.volume) w.u8(c.volume);
    if (c.effect) w.u8(c.effect);
    if (c.param) w.u8(c.param);
}

void write_pattern(Writer& w, const Pattern& p, int channels) {
    if (p.channels != channels) throw std::invalid_argument("pattern channel count");
    w.u32(kPatternHeaderSize);
    w.u8(0);  // packing type
    w.u16(p.rows);
    // The packed length is known only once the cells are written, so a zero holds its place and is
    // patched below. It counts cell data alone, not the header.
    const std::size_t size_at = w.size();
    w.u16(0);
    const std::size_t data_start = w.size();
    for (const Cell& c : p.cells) write_cell(w, c);
    w.patch_u16(size_at, static_cast<int>(w.size() - data_start));
}

void write_envelope_points(Writer& w, const Envelope& e) {
    if (e.points.size() > kEnvelopePoints) throw std::invalid_argument("envelope points");
    for (int i = 0; i < kEnvelopePoints; ++i) {
        const bool used = i < static_cast<int>(e.points.size());
        w.u16(used ? e.points[i].tick : 0);
        w.u16(used ? e.points[i].value : 0);
    }
}

void write_instrument(Writer& w, const Instrument& in) {
    const Sample& s = in.sample;
    const Envelope& env = in.volume_envelope;
    w.u32(kInstrumentHeaderSize);
    w.text(in.name, kNameSize, '\0');
    w.u8(0);   // type
    w.u16(1);  // samples
    w.u32(kSampleHeaderSize);
    w.zeros(96);  // every note plays sample 0
    write_envelope_points(w, env);
    write_envelope_points(w, Envelope{});  // no panning envelope
    w.u8(static_cast<int>(env.points.size()));
    w.u8(0);
    w.u8(env.sustain < 0 ? 0 : env.sustain);
    w.u8(0);     // volume loop start
    w.u8(0);     // volume loop end
    w.zeros(3);  // panning sustain and loop
    // A negative sustain means no sustain point. An envelope with points and sustain 2 gives 0x01
    // | 0x02 = 0x03; without points the envelope is off whatever sustain says.
    w.u8(env.points.empty() ? 0 : kEnvelopeOn | (env.sustain >= 0 ? kEnvelopeSustain : 0));
    w.u8(0);  // panning envelope off
    w.u8(in.vibrato.type);
    w.u8(in.vibrato.sweep);
    w.u8(in.vibrato.depth);
    w.u8(in.vibrato.rate);
    w.u16(in.fadeout);
    w.zeros(kInstrumentReserved);

    constexpr int kBytesPerFrame = 2;
    // Lengths and loop bounds are kept in frames but stored in bytes, so a loop of 1000 frames is
    // written as 2000.
    w.u32(static_cast<std::uint32_t>(s.frames.size() * kBytesPerFrame));
    w.u32(s.loop_start * kBytesPerFrame);
    w.u32(s.loop_length * kBytesPerFrame);
    w.u8(s.volume);
    w.u8(static_cast<std::uint8_t>(s.finetune));
    w.u8(kSample16Bit | (s.loop_length ? kSampleForwardLoop : 0));
    w.u8(s.panning);
    w.u8(static_cast<std::uint8_t>(s.relative_note));
    w.u8(0);  // reserved
    w.text(in.name, kNameSize, '\0');

    // Frames are stored as differences from the one before, starting from 0: 100, 300, -50 becomes
    // 100, 200, -350. A difference too big for 16 bits wraps, and wraps back when the player adds
    // it up.
    std::int16_t previous = 0;
    for (std::int16_t frame : s.frames) {
        w.u16(static_cast<std::uint16_t>(frame - previous));
        previous = frame;
    }
}

}  // namespace

// write_pattern takes the row count from rows but writes cells as they stand, so the two must stay
// in step.
Pattern::Pattern(int rows_, int channels_) : rows(rows_), channels(channels_), cells(rows_ * channels_) {}

std::vector<std::uint8_t> serialise(const Module& m) {
    Writer w;
    write_header(w, m);
    for (const Pattern& p : m.patterns) write_pattern(w, p, m.channels);
    for (const Instrument& in : m.instruments) write_instrument(w, in);
    return w.take();
}

}  // namespace xm
