// The soundtrack's instruments, each synthesised from scratch. Drums and
// effects are one-shot samples tuned so that C-4 plays them at their own
// rate; the tonal ones are looped, band-limited tones tuned to true pitch
// and shaped over time by their volume envelopes.
#include <cmath>

#include "soundtrack.h"
#include "synth.h"

namespace soundtrack {
namespace {

using synth::Signal;

constexpr int kDrumRate = 22050;
constexpr int kCymbalRate = 44100;  // hats need the air above 11 kHz
constexpr double kDrumPeak = 0.95;
constexpr double kTonePeak = 0.9;

int frames_for(double seconds, int rate) { return static_cast<int>(seconds * rate); }

xm::Instrument one_shot(const char* name, const Signal& s, int rate, double peak) {
    xm::Instrument in;
    in.name = name;
    in.sample.frames = synth::to_frames(s, peak);
    synth::tune_to_rate(in.sample, rate);
    return in;
}

xm::Instrument looped(const char* name, const synth::Additive& a, double tone_hz, double peak) {
    xm::Instrument in;
    in.name = name;
    in.sample.frames = synth::to_frames(synth::additive(a), peak);
    in.sample.loop_start = a.attack_frames;
    in.sample.loop_length = a.loop_frames;
    synth::tune(in.sample, tone_hz, a.rate);
    return in;
}

// A sine whose pitch falls fast from a knock to a low thump, lightly
// saturated so that it stays round at low volumes.
xm::Instrument kick() {
    constexpr double kLength = 0.36, kLowHz = 46.0, kSweepHz = 130.0, kSweepTime = 0.032;
    Signal s(frames_for(kLength, kDrumRate));
    synth::Noise click(1);
    double phase = 0.0;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = static_cast<double>(n) / kDrumRate;
        phase += 2.0 * synth::kPi * (kLowHz + kSweepHz * synth::decay(t, kSweepTime)) / kDrumRate;
        const double body = std::sin(phase) * synth::decay(t, 0.22) * std::min(1.0, t / 0.001);
        const double knock = 0.25 * click.white() * synth::decay(t, 0.003);
        s[n] = std::tanh(1.6 * (body + knock));
    }
    return one_shot("kick", s, kDrumRate, kDrumPeak);
}

// Two short tones for the shell and band-passed noise for the wires.
xm::Instrument snare() {
    constexpr double kLength = 0.28;
    Signal s(frames_for(kLength, kDrumRate));
    synth::Noise noise(2);
    synth::Filter wires;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = static_cast<double>(n) / kDrumRate;
        const double shell = 0.55 * std::sin(2.0 * synth::kPi * 185.0 * t) * synth::decay(t, 0.045) +
                             0.3 * std::sin(2.0 * synth::kPi * 330.0 * t) * synth::decay(t, 0.025);
        const auto f = wires.run(noise.white(), 4200.0, 0.6, kDrumRate);
        s[n] = shell + 0.9 * (f.band + 0.4 * f.high) * synth::decay(t, 0.085);
    }
    return one_shot("snare", s, kDrumRate, kDrumPeak);
}

// Three quick bursts of band-passed noise and a short tail: hands together.
xm::Instrument clap() {
    constexpr double kLength = 0.32, kBurstGap = 0.011;
    Signal s(frames_for(kLength, kDrumRate));
    synth::Noise noise(3);
    synth::Filter band;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = static_cast<double>(n) / kDrumRate;
        double env = 0.6 * synth::decay(t - 3 * kBurstGap, 0.075);
        for (int b = 0; b < 3; ++b) env += synth::decay(t - b * kBurstGap, 0.0045);
        s[n] = band.run(noise.white(), 1250.0, 1.4, kDrumRate).band * env;
    }
    return one_shot("clap", s, kDrumRate, kDrumPeak);
}

// High-passed noise with a ring of inharmonic squares: a metal cymbal.
Signal metal(double length, double decay_time, int rate, double cutoff, std::uint64_t seed) {
    static constexpr double kRing[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    constexpr double kRingShift = 2.7;  // moves the ring into the cymbal's range
    Signal s(frames_for(length, rate));
    synth::Noise noise(seed);
    synth::Filter first, second;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        double ring = 0.0;
        for (double hz : kRing) ring += std::sin(2.0 * synth::kPi * hz * kRingShift * t) > 0.0 ? 0.1 : -0.1;
        const double x = 0.7 * noise.white() + 0.5 * ring;
        const double y = second.run(first.run(x, cutoff, 0.7, rate).high, cutoff, 0.7, rate).high;
        s[n] = y * synth::decay(t, decay_time) * std::min(1.0, t / 0.0005);
    }
    return s;
}

xm::Instrument closed_hat() {
    xm::Instrument in = one_shot("closed hat", metal(0.07, 0.016, kCymbalRate, 7500.0, 4), kCymbalRate, kDrumPeak);
    in.sample.panning = 160;
    return in;
}

xm::Instrument open_hat() {
    xm::Instrument in = one_shot("open hat", metal(0.42, 0.12, kCymbalRate, 6800.0, 5), kCymbalRate, kDrumPeak);
    in.sample.panning = 100;
    return in;
}

xm::Instrument crash() { return one_shot("crash", metal(1.8, 0.5, kDrumRate, 3800.0, 6), kDrumRate, kDrumPeak); }

// Noise through a band pass that sweeps up over two bars while it swells:
// the lift into a new section.
xm::Instrument riser() {
    constexpr double kLength = 3.69, kFromHz = 250.0, kToHz = 7000.0;
    Signal s(frames_for(kLength, kDrumRate));
    synth::Noise noise(7);
    synth::Filter band;
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double x = static_cast<double>(n) / s.size();
        const double cutoff = kFromHz * std::pow(kToHz / kFromHz, x);
        const double fade_out = std::min(1.0, (1.0 - x) / 0.01);
        s[n] = band.run(noise.white(), cutoff, 2.5, kDrumRate).band * x * x * fade_out;
    }
    return one_shot("riser", s, kDrumRate, 0.8);
}

// A saw with a sub sine; its low pass closes over the first tenth of a
// second, so every note starts with a pluck.
xm::Instrument bass() {
    constexpr int kRate = 22050, kPeriod = 400;  // 55.125 Hz, near A-1
    constexpr double kOpenHz = 2600.0, kClosedHz = 420.0, kSweep = 0.1;
    const synth::Additive a{
        kRate,
        kPeriod,
        frames_for(kSweep, kRate) / kPeriod * kPeriod,
        {{1, 1.0}},
        [=](int h, double f, double t) {
            const double cutoff = kClosedHz + (kOpenHz - kClosedHz) * (1.0 - std::min(1.0, t / kSweep)) *
                                                  (1.0 - std::min(1.0, t / kSweep));
            return (h == 1 ? 1.1 : 0.0) + synth::saw_harmonic(h) * synth::lowpass_gain(f, cutoff, 2);
        },
        8};
    xm::Instrument in = looped("bass", a, static_cast<double>(kRate) / kPeriod, kTonePeak);
    in.volume_envelope = {{{0, 64}, {8, 54}, {40, 46}}, 2};
    in.fadeout = 3000;
    return in;
}

// Three saws a few cents apart (their beating is the chorus) with a sub
// octave, through a gentle low pass: the warm chords.
xm::Instrument pad() {
    constexpr int kRate = 22050, kLoop = 8820, kCycles = 88;  // 220 Hz, beating at 2.5 Hz
    const synth::Additive a{
        kRate,
        kLoop,
        0,
        {{kCycles - 1, 0.8}, {kCycles, 1.0}, {kCycles + 1, 0.8}, {kCycles / 2, 0.25}},
        [](int h, double f, double) { return synth::saw_harmonic(h) * synth::lowpass_gain(f, 1700.0, 2); },
        9};
    xm::Instrument in = looped("pad", a, static_cast<double>(kCycles) * kRate / kLoop, kTonePeak);
    in.volume_envelope = {{{0, 0}, {22, 46}, {60, 64}, {110, 58}}, 3};
    in.fadeout = 500;
    return in;
}

// Square and saw, slightly detuned, with a delayed vibrato: the singing lead.
xm::Instrument lead() {
    constexpr int kRate = 22050, kLoop = 8820, kCycles = 176;  // 440 Hz and 442.5 Hz
    const synth::Additive a{kRate,
                            kLoop,
                            0,
                            {{kCycles, 1.0}, {kCycles + 1, 0.45}},
                            [](int h, double f, double) {
                                return (0.7 * synth::square_harmonic(h) + 0.45 * synth::saw_harmonic(h)) *
                                       synth::lowpass_gain(f, 3200.0, 2);
                            },
                            10};
    xm::Instrument in = looped("lead", a, static_cast<double>(kCycles) * kRate / kLoop, kTonePeak);
    in.volume_envelope = {{{0, 0}, {2, 64}, {14, 50}, {40, 46}}, 3};
    in.fadeout = 1800;
    in.vibrato = {0, 40, 3, 10};
    return in;
}

// A bright saw whose low pass falls fast, plucked short by its envelope:
// the arpeggios.
xm::Instrument pluck() {
    constexpr int kRate = 22050, kLoop = 4410, kCycles = 88;  // 440 Hz
    constexpr double kSweep = 0.12;
    const synth::Additive a{kRate,
                            kLoop,
                            frames_for(kSweep, kRate),
                            {{kCycles, 1.0}, {kCycles + 1, 0.35}},
                            [=](int h, double f, double t) {
                                const double cutoff = 1100.0 + 5000.0 * synth::decay(t, kSweep / 3.0);
                                return synth::saw_harmonic(h) * synth::lowpass_gain(f, cutoff, 2);
                            },
                            11};
    xm::Instrument in = looped("pluck", a, static_cast<double>(kCycles) * kRate / kLoop, kTonePeak);
    in.sample.panning = 88;
    in.volume_envelope = {{{0, 64}, {5, 34}, {16, 12}, {36, 0}}, -1};
    in.fadeout = 4000;
    return in;
}

// Inharmonic partials that die away at their own speeds: a soft bell.
xm::Instrument bell() {
    struct Partial {
        double ratio, gain, decay_time;
    };
    static constexpr Partial kPartials[] = {
        {1.0, 1.0, 1.1}, {2.0, 0.45, 0.7}, {2.76, 0.3, 0.45}, {5.40, 0.16, 0.22}, {8.93, 0.08, 0.1}};
    constexpr int kRate = 22050;
    constexpr double kLength = 1.9, kToneHz = 440.0;
    Signal s(frames_for(kLength, kRate));
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double t = static_cast<double>(n) / kRate;
        for (const Partial& p : kPartials)
            s[n] += p.gain * std::sin(2.0 * synth::kPi * kToneHz * p.ratio * t) * synth::decay(t, p.decay_time);
        s[n] *= std::min(1.0, t / 0.002) * std::min(1.0, (kLength - t) / 0.05);
    }
    xm::Instrument in;
    in.name = "bell";
    in.sample.frames = synth::to_frames(s, kTonePeak);
    in.sample.panning = 168;
    synth::tune(in.sample, kToneHz, kRate);
    return in;
}

}  // namespace

std::vector<xm::Instrument> make_instruments() {
    return {kick(),  snare(), clap(), closed_hat(), open_hat(), crash(),
            riser(), bass(),  pad(),  lead(),       pluck(),    bell()};
}

}  // namespace soundtrack
