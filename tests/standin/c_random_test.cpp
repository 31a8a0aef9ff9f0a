// The C library's generator as Windows' C runtime has it: the first values
// for a few seeds, worked out by hand from seed · 214013 + 2531011 (mod 2^32)
// and bits 16..30 of each new seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Sequence {
    unsigned seed;
    std::vector<int> first;
};

const Sequence sequences[] = {
    {1, {41, 18467, 6334, 26500, 19169, 15724}},          {0, {38, 7719, 21238, 2437, 8855, 11797}},
    {42, {175, 400, 17869, 30056, 16083, 12879}},         {123456789, {13259, 26974, 13551, 30354, 18709, 15861}},
    {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308, 7870}},
};

std::vector<int> draw(size_t n) {
    std::vector<int> values(n);
    for (int& v : values) v = std::rand();
    return values;
}

TEST(CRandom, FirstValuesOfEachSeedAreThoseOfTheClassicGenerator) {
    for (const Sequence& s : sequences) {
        std::srand(s.seed);
        EXPECT_EQ(draw(s.first.size()), s.first) << "seed " << s.seed;
        std::srand(s.seed);
        EXPECT_EQ(draw(s.first.size()), s.first) << "seed " << s.seed << " again";
    }
}

TEST(CRandom, EveryThreadStartsFromSeedOneAndLeavesTheOthersAlone) {
    std::srand(42);
    std::vector<int> other;
    std::thread([&] { other = draw(3); }).join();
    EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334})) << "an unseeded thread draws as from seed 1";
    EXPECT_EQ(draw(3), (std::vector<int>{175, 400, 17869})) << "this thread's sequence did not move";
}

}  // namespace
