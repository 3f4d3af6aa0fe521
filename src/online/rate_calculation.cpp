/*
 * Derives the expected score from the rating difference and moves the rating by K times its
 * distance from the actual result.
 */
#include "online/rate_calculation.h"

#include <cmath>

namespace {
float RoundHalfToEven(float x) {
    float r = std::round(x);  // halves away from zero
    // 4.5 would round to 5; halving gives 2.25, which rounds to 2 and doubles to 4.
    if (std::fabs(x - std::trunc(x)) == 0.5f) r = 2.0f * std::round(x / 2.0f);
    return r;
}
}  // namespace

int RateCalculation::CalculateEloRating(int myRate, int opponentRate, Consts::GameResult result) {
    float d = float(opponentRate - myRate) / 400.0f;
    // Equal ratings give 0.5, so a win adds 16 and any other result takes 16 off.
    float expected = 1.0f / (std::pow(10.0f, d) + 1.0f);
    float actual = result == Consts::GameResult::Win ? 1.0f : 0.0f;
    float change = (actual - expected) * float(K);
    return myRate + int(RoundHalfToEven(change));
}
