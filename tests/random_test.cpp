// The random generator: the same start on every run, both ends of an integer range reached,
// reals never reaching the top of theirs.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<int> Draws(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(RandomInt(0, 1000000));
    return values;
}

TEST(Random, StartsFromTheSameStateAndTheSeedChangesIt) {
    ResetRandom();
    const std::vector<int> first = Draws(20);
    ResetRandom();
    EXPECT_EQ(Draws(20), first);
    SeedRandom(1234);
    const std::vector<int> seeded = Draws(20);
    EXPECT_NE(seeded, first);
    SeedRandom(1234);
    EXPECT_EQ(Draws(20), seeded);
    SeedRandom(0);  // a zero seed must not leave the generator stuck
    const std::vector<int> zero = Draws(20);
    EXPECT_GT(std::set<int>(zero.begin(), zero.end()).size(), 15u);
}

TEST(Random, IntegersCoverTheRangeWithBothEndsWhicheverWayItIsGiven) {
    struct Case {
        int lo, hi;
    };
    const Case cases[] = {{1, 3}, {3, 1}, {-2, 2}, {5, 5}, {-150, 40}};
    SeedRandom(7);
    for (const Case& c : cases) {
        const int low = std::min(c.lo, c.hi), high = std::max(c.lo, c.hi);
        std::set<int> seen;
        for (int i = 0; i < 20000; ++i) {
            const int value = RandomInt(c.lo, c.hi);
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low + 1)) << c.lo << ".." << c.hi;
    }
}

TEST(Random, RealsStayInTheHalfOpenRange) {
    SeedRandom(9);
    double smallest = 360, largest = 0;
    for (int i = 0; i < 100000; ++i) {
        const double value = RandomReal(0, 360);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 360.0);
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    EXPECT_LT(smallest, 0.1);
    EXPECT_GT(largest, 359.9);
    // A range too narrow to hold a value above its bottom still answers the bottom.
    EXPECT_EQ(RandomReal(4, 4), 4.0);
}

}  // namespace
