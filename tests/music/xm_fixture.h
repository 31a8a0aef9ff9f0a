// Small modules written on the spot: an Extended Module with a looping
// square-wave instrument whose patterns each strike one note on their first
// row, so every order sounds different and has a known length; and a
// four-channel Amiga module that libxmp plays but that is no XM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct XmSong {
    std::vector<int> orders{0, 1, 2, 3};  // pattern numbers
    int patterns = 4;
    int rows = 64;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
};

class Bytes {
public:
    void u8(int v) { data_.push_back(static_cast<unsigned char>(v)); }
    void u16(int v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
    }
    void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
    void append(const std::vector<unsigned char>& more) { data_.insert(data_.end(), more.begin(), more.end()); }
    size_t size() const { return data_.size(); }
    std::vector<unsigned char> take() { return std::move(data_); }

private:
    std::vector<unsigned char> data_;
};

constexpr int xm_channels = 2;
constexpr int xm_header_size = 276;
constexpr int xm_instrument_header_size = 263;
constexpr int xm_sample_header_size = 40;
constexpr int square_length = 32;
constexpr int first_note = 49;  // C-4

// Row 0 strikes a note that differs by pattern; every other cell is empty.
inline std::vector<unsigned char> xm_pattern_data(int pattern, int rows) {
    Bytes cells;
    for (int row = 0; row < rows; ++row)
        for (int channel = 0; channel < xm_channels; ++channel) {
            if (row == 0 && channel == 0) {
                cells.u8(0x80 | 0x01 | 0x02);  // packed: note and instrument follow
                cells.u8(first_note + 5 * pattern);
                cells.u8(1);
            } else {
                cells.u8(0x80);
            }
        }
    return cells.take();
}

inline void xm_instrument(Bytes& out) {
    size_t start = out.size();
    out.u32(xm_instrument_header_size);
    out.text("square", 22);
    out.u8(0);
    out.u16(1);  // one sample
    out.u32(xm_sample_header_size);
    out.zeros(96 + 48 + 48);   // keymap, no envelopes
    out.zeros(2 + 6 + 2 + 4);  // envelope counts and points, types, vibrato
    out.u16(0);                // fade-out
    out.zeros(xm_instrument_header_size - (out.size() - start));

    out.u32(square_length);
    out.u32(0);
    out.u32(square_length);
    out.u8(40);   // volume
    out.u8(0);    // fine-tune
    out.u8(1);    // forward loop, 8-bit
    out.u8(128);  // centre
    out.u8(0);    // relative note
    out.u8(0);
    out.text("square", 22);
    // Delta-coded: a step up to +48, a step down to -48 halfway.
    for (int i = 0; i < square_length; ++i) out.u8(i == 0 ? 48 : i == square_length / 2 ? -96 & 0xFF : 0);
}

inline std::vector<unsigned char> make_xm(const XmSong& song) {
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text("fixture", 20);
    out.u8(0x1A);
    out.text("morvane tests", 20);
    out.u16(0x0104);
    out.u32(xm_header_size);
    out.u16(static_cast<int>(song.orders.size()));
    out.u16(song.restart);
    out.u16(xm_channels);
    out.u16(song.patterns);
    out.u16(1);  // instruments
    out.u16(1);  // linear frequency table
    out.u16(song.speed);
    out.u16(song.bpm);
    for (int i = 0; i < 256; ++i) out.u8(i < static_cast<int>(song.orders.size()) ? song.orders[i] : 0);
    for (int p = 0; p < song.patterns; ++p) {
        auto cells = xm_pattern_data(p, song.rows);
        out.u32(9);
        out.u8(0);
        out.u16(song.rows);
        out.u16(static_cast<int>(cells.size()));
        out.append(cells);
    }
    xm_instrument(out);
    return out.take();
}

// 40 orders of `order_ms` each (a multiple of 100): four rows of 25 ms ticks
// at 100 BPM, so the scenes paced on the song's orders come quickly.
inline std::vector<unsigned char> short_song(int order_ms) {
    XmSong song;
    song.orders.assign(40, 0);
    song.patterns = 1;
    song.rows = 4;
    song.speed = order_ms / 100;
    song.bpm = 100;
    return make_xm(song);
}

// One empty pattern, no samples, signature "M.K.".
inline std::vector<unsigned char> make_amiga_module() {
    Bytes out;
    out.text("fixture", 20);
    for (int sample = 0; sample < 31; ++sample) {
        out.zeros(22 + 2);
        out.u8(0);
        out.u8(64);
        out.zeros(4);
    }
    out.u8(1);  // song length
    out.u8(127);
    out.zeros(128);
    out.text("M.K.", 4);
    out.zeros(64 * 4 * 4);
    return out.take();
}

}  // namespace fixture
