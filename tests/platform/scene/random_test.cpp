/*
 * Checks the seeded integer and float draws: equal seeds must replay the same sequence, and both
 * Range overloads must keep to their bounds.
 */
#include "platform/scene/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<int> Draws(uint64_t seed, int n) {
    Random::InitState(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(Random::Range(0, 11));
    return out;
}

TEST(RandomTest, SameSeedSameSequence) {
    EXPECT_EQ(Draws(7, 50), Draws(7, 50));
    EXPECT_NE(Draws(7, 50), Draws(8, 50));
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
    Random::InitState(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-3, 4);
        // The integer maximum is exclusive, so only -3 to 3 may come up, the 7 values counted
        // below; the float check admits its maximum.
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
        float f = Random::Range(-0.5f, 0.25f);
        ASSERT_GE(f, -0.5f);
        ASSERT_LE(f, 0.25f);
    }
    EXPECT_EQ(seen.size(), 7u) << "every value of the range comes up";
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
    EXPECT_EQ(Random::Range(5, 2), 5);
}

}  // namespace
