// What the sweeps over the whole show share: a reference run without
// interference, seeded choices, and the sample that the slower sanitizer
// builds run instead of every case.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "show/show.h"

// The sanitizer builds run this many cases of each sweep, chosen by seed;
// the release build runs them all.
#ifndef MORVANE_SWEEP_SAMPLE
#define MORVANE_SWEEP_SAMPLE 0
#endif

namespace show {

constexpr unsigned sweep_seed = 1994;

// Every case, or the sanitizer builds' seeded sample of them, in their order.
// A sweep without cases fails: it would pass having tried nothing.
template <class Case>
std::vector<Case> sample(std::vector<Case> cases) {
    EXPECT_FALSE(cases.empty()) << "a sweep without cases";
    size_t keep = MORVANE_SWEEP_SAMPLE;
    if (keep == 0 || cases.size() <= keep) return cases;
    std::vector<size_t> index(cases.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = i;
    std::shuffle(index.begin(), index.end(), std::mt19937(sweep_seed));
    index.resize(keep);
    std::sort(index.begin(), index.end());
    std::vector<Case> kept;
    for (size_t i : index) kept.push_back(cases[i]);
    return kept;
}

class Sweep : public test::Fresh {
protected:
    void TearDown() override {
        restart_precalc();
        test::Fresh::TearDown();
    }
};

}  // namespace show
