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

    // Where the source stands: its seed and the draws made since. A replay
    // keeps it to deal a round's pieces again.
    struct Position {
        uint64_t seed = 1;
        uint64_t draws = 0;
    };
    static Position position();
    // Seeds the source and skips `draws` draws (about a nanosecond each).
    static void Restore(Position p);
};
