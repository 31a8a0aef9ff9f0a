// The soundtrack: its instruments and its score.
#pragma once

#include <vector>

#include "xm.h"

namespace soundtrack {

// Instrument numbers as the patterns name them (1-based, as in XM).
enum Instrument : int {
    kKick = 1,
    kSnare,
    kClap,
    kHat,
    kOpenHat,
    kCrash,
    kRiser,
    kBass,
    kPad,
    kLead,
    kPluck,
    kBell,
};
constexpr int kInstrumentCount = kBell;

// In instrument-number order.
std::vector<xm::Instrument> make_instruments();

xm::Module make_module();

}  // namespace soundtrack
