// A FastTracker 2 Extended Module in memory, and its file form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr std::uint8_t kKeyOff = 97;  // the "note" that releases a channel
constexpr std::uint8_t kEffectSpeed = 0x0F;
constexpr std::uint8_t kEffectPanning = 0x08;

struct Cell {
    std::uint8_t note = 0;  // 1 = C-0 ... 96 = B-7, kKeyOff; 0 = none
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;  // volume column byte (0x10 + volume for "set volume")
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
    bool operator==(const Cell&) const = default;
};

struct Pattern {
    Pattern(int rows, int channels);
    Cell& at(int row, int channel) { return cells[row * channels + channel]; }
    const Cell& at(int row, int channel) const { return cells[row * channels + channel]; }
    bool operator==(const Pattern&) const = default;

    int rows;
    int channels;
    std::vector<Cell> cells;
};

struct EnvelopePoint {
    std::uint16_t tick;
    std::uint16_t value;  // 0..64
};

struct Envelope {
    std::vector<EnvelopePoint> points;  // empty: envelope off
    int sustain = -1;                   // point index held until key-off, -1: none
};

struct Sample {
    std::vector<std::int16_t> frames;
    std::uint32_t loop_start = 0;   // in frames
    std::uint32_t loop_length = 0;  // in frames; 0: plays once
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;  // 1/128 semitone
    std::uint8_t panning = 128;
    std::int8_t relative_note = 0;  // semitones
};

struct AutoVibrato {
    std::uint8_t type = 0, sweep = 0, depth = 0, rate = 0;
};

// One sample an instrument is all this soundtrack needs.
struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume_envelope;
    std::uint16_t fadeout = 0;
    AutoVibrato vibrato;
};

struct Module {
    std::string name;
    int channels = 0;
    int initial_speed = 6;
    int bpm = 125;
    int restart = 0;
    bool linear_frequencies = true;
    std::vector<std::uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The module as an XM file of format version 0x0104: packed patterns and
// delta-encoded 16-bit samples.
std::vector<std::uint8_t> serialise(const Module& module);

}  // namespace xm
