#include "platform/scene/random.h"

#include <random>

namespace {
std::mt19937_64& Engine() {
    static std::mt19937_64 engine(1);
    return engine;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Engine().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Not uniform_int_distribution: its output differs between library versions.
    uint64_t span = uint64_t(int64_t(maxExclusive) - minInclusive);
    return int(int64_t(minInclusive) + int64_t(Engine()() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    double u = double(Engine()() >> 11) * (1.0 / 9007199254740991.0);
    return float(minInclusive + (maxInclusive - minInclusive) * u);
}
