#pragma once
// The finished rounds' replays in <data dir>/replays: round-NNNNNN.orpl, the
// last KEPT of them, and best.orpl, the best round's, kept however old.

#include <cstdint>
#include <string>
#include <vector>

namespace ReplayFiles {

inline constexpr int KEPT = 50;

std::string Dir();  // <data dir>/replays
// Writes the replay of the round that just ended and drops the oldest past
// KEPT; a new best also replaces best.orpl. Failures are logged, never fatal.
void Keep(const std::vector<uint8_t>& file, bool newBest);

}  // namespace ReplayFiles
