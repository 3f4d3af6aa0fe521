#pragma once
// The game's one random source, seeded at start (--seed) so runs repeat.

#include <cstdint>

class Random {
public:
    static void InitState(uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float Value() { return Range(0.0f, 1.0f); }
};
