#include "synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace synth {
namespace {

// Under the linear frequency table C-4 plays a sample at this rate.
constexpr double kC4Rate = 8363.0;
constexpr int kC4Note = 48;  // 0-based, as the player counts
constexpr int kA4Note = 57;
constexpr double kA4Hz = 440.0;
constexpr double kFinetuneSteps = 128.0;
// Partials above this share of the sample rate are left out, so that a
// sample played an octave up stays below the output's Nyquist frequency.
constexpr double kHighestPartial = 0.45;

void set_tuning(xm::Sample& sample, double semitones) {
    const double whole = std::round(semitones);
    sample.relative_note = static_cast<std::int8_t>(whole);
    sample.finetune = static_cast<std::int8_t>(std::lround((semitones - whole) * kFinetuneSteps));
}

}  // namespace

double Noise::white() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

Filter::Outputs Filter::run(double input, double cutoff_hz, double resonance_q, double rate) {
    const double g = std::tan(kPi * std::min(cutoff_hz, 0.49 * rate) / rate);
    const double k = 1.0 / resonance_q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, input - k * v1 - v2};
}

Signal additive(const Additive& a) {
    const int frames = a.attack_frames + a.loop_frames;
    Signal out(frames, 0.0);
    Noise phases(a.seed);
    for (const Voice& v : a.voices) {
        const double fundamental = static_cast<double>(v.cycles) * a.rate / a.loop_frames;
        for (int h = 1; h * fundamental < kHighestPartial * a.rate; ++h) {
            const double freq = h * fundamental;
            // Scattered start phases keep the peaks of many partials low.
            const double phase = 2.0 * kPi * phases.unit();
            const double step = 2.0 * kPi * static_cast<double>(v.cycles) * h / a.loop_frames;
            const double held = a.spectrum(h, freq, static_cast<double>(a.attack_frames) / a.rate);
            for (int n = 0; n < frames; ++n) {
                const double amp = n < a.attack_frames ? a.spectrum(h, freq, static_cast<double>(n) / a.rate) : held;
                // The phase is reduced to the loop so that both ends of it
                // are computed alike.
                const int in_loop = n < a.attack_frames ? n : a.attack_frames + (n - a.attack_frames) % a.loop_frames;
                out[n] += v.gain * amp * std::sin(phase + step * in_loop);
            }
        }
    }
    return out;
}

double saw_harmonic(int h) { return 1.0 / h; }
double square_harmonic(int h) { return h % 2 ? 1.0 / h : 0.0; }

double lowpass_gain(double freq_hz, double cutoff_hz, int poles) {
    return 1.0 / std::sqrt(1.0 + std::pow(freq_hz / cutoff_hz, 2.0 * poles));
}

std::vector<std::int16_t> to_frames(const Signal& s, double peak) {
    double highest = 0.0;
    for (double x : s) highest = std::max(highest, std::abs(x));
    if (highest == 0.0) throw std::invalid_argument("silent sample");
    const double scale = peak * 32767.0 / highest;
    std::vector<std::int16_t> frames(s.size());
    std::transform(s.begin(), s.end(), frames.begin(),
                   [scale](double x) { return static_cast<std::int16_t>(std::lround(x * scale)); });
    return frames;
}

void tune(xm::Sample& sample, double tone_hz, double rate) {
    set_tuning(sample, 12.0 * std::log2(kA4Hz * rate / (kC4Rate * tone_hz)) - (kA4Note - kC4Note));
}

void tune_to_rate(xm::Sample& sample, double rate) { set_tuning(sample, 12.0 * std::log2(rate / kC4Rate)); }

}  // namespace synth
