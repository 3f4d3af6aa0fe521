#pragma once
// A rank as the selected language writes an ordinal ("1st", "1er", "第1名",
// "1:a"), from the locale's ordinal patterns: one for every rank, one for the
// first, and one each for ranks ending in 1, 2 and 3 (not 11 to 13).

#include <cstdint>
#include <string>
#include <string_view>

namespace RankCaption {

inline constexpr std::string_view KEY_ORDINAL = "RankOrdinal";
inline constexpr std::string_view KEY_FIRST = "RankOrdinalFirst";
inline constexpr std::string_view KEY_END[3] = {"RankOrdinalEnd1", "RankOrdinalEnd2", "RankOrdinalEnd3"};

// The key of the pattern for `rank` (1 or more).
std::string_view KeyFor(uint32_t rank);
// "{0}" of the pattern filled with the rank's digits; `code` empty: the selected locale.
std::string Of(uint32_t rank, std::string_view code = "");

}  // namespace RankCaption
