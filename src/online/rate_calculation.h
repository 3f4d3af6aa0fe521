#pragma once
// The rating update of the online mode (an Elo update with K = 32).

#include "core/consts.h"

class RateCalculation {
public:
    static constexpr int K = 32;

    // In single precision; the change rounds half to even (2.5 -> 2, -0.5 -> 0).
    static int CalculateEloRating(int myRate, int opponentRate, Consts::GameResult result);
};
