// The sound sources of the soundtrack's instruments: oscillators, noise,
// filters, envelopes, all computed in double precision and rounded to
// 16-bit frames only at the end.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "xm.h"

namespace synth {

using Signal = std::vector<double>;

constexpr double kPi = 3.14159265358979323846;

// A small seeded generator (xorshift64*): the same numbers on every machine,
// unlike the standard library's distributions.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double white();  // uniform in [-1, 1)
    double unit() { return 0.5 * (white() + 1.0); }

private:
    std::uint64_t state_;
};

// Topology-preserving state-variable filter: low, band and high pass outputs
// from one stable two-pole stage whose cutoff may change every frame.
class Filter {
public:
    struct Outputs {
        double low, band, high;
    };
    Outputs run(double input, double cutoff_hz, double resonance_q, double rate);

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// exp(-t / time): the decay of drums and bells.
inline double decay(double t, double time) { return t < 0.0 ? 0.0 : std::exp(-t / time); }

// One detuned copy of a looped oscillator: it makes a whole number of cycles
// in the loop, so the loop joins without a click.
struct Voice {
    int cycles;
    double gain;
};

// Amplitude of harmonic h (1-based) of a voice at frequency freq_hz, at time
// t seconds into the sample.
using Spectrum = std::function<double(int h, double freq_hz, double t)>;

// A looped tone built harmonic by harmonic (band-limited, so nothing
// folds back): the first attack_frames let the spectrum move, the loop of
// loop_frames after them holds the spectrum at its attack_frames value.
struct Additive {
    int rate;
    int loop_frames;
    int attack_frames;
    std::vector<Voice> voices;
    Spectrum spectrum;
    std::uint64_t seed;
};
Signal additive(const Additive& a);

// Shapes of the classic waves as harmonic amplitudes.
double saw_harmonic(int h);
double square_harmonic(int h);

// Gain of an n-pole low pass at freq for the given cutoff.
double lowpass_gain(double freq_hz, double cutoff_hz, int poles);

// Scales the signal so that its peak is `peak` of full scale and rounds it
// to 16-bit frames.
std::vector<std::int16_t> to_frames(const Signal& s, double peak);

// Relative note and finetune that make a sample holding a tone of tone_hz
// at `rate` frames a second sound at true pitch for every note
// (A-4 = 440 Hz under the linear frequency table).
void tune(xm::Sample& sample, double tone_hz, double rate);

// Relative note and finetune that make C-4 play the sample at its own rate.
void tune_to_rate(xm::Sample& sample, double rate);

}  // namespace synth
