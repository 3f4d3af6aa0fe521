/*
 * Draws numbers from one shared engine and counts the draws, so seed and count together can
 * restore its exact state.
 */
#include "platform/scene/random.h"

#include <random>

namespace {
struct Source {
    std::mt19937_64 engine{1};
    Random::Position at;

    uint64_t Next() {
        ++at.draws;
        return engine();
    }
};

Source& TheSource() {
    static Source source;
    return source;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Restore({seed, 0});
}

Random::Position Random::position() {
    return TheSource().at;
}

void Random::Restore(Position p) {
    Source& s = TheSource();
    s.engine.seed(p.seed);
    s.engine.discard(p.draws);
    s.at = p;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range uses no draw, so the position stays put.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Not uniform_int_distribution: its output differs between library versions.
    uint64_t span = uint64_t(int64_t(maxExclusive) - minInclusive);
    // For Range(3, 7) the span is 4, and a draw of 10 gives 3 + 2 = 5.
    return int(int64_t(minInclusive) + int64_t(TheSource().Next() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    // Keeps the top 53 bits and divides by their maximum, so u can reach exactly 1.
    double u = double(TheSource().Next() >> 11) * (1.0 / 9007199254740991.0);
    return float(minInclusive + (maxInclusive - minInclusive) * u);
}
