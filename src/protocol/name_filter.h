#pragma once
// The player-name filter, shared by the name field of the ranking dialog and
// the ranking server: it removes, it never rejects. Text is UTF-8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NameFilter {

inline constexpr size_t MAX_CHARACTERS = 10;  // counted in UTF-16 units, as the name field counts

// Removed wherever they occur, each in one left-to-right pass, in this order.
extern const std::array<std::string_view, 35> FORBIDDEN_WORDS;

// The 31 ASCII punctuation characters the filter drops (all but '_').
bool IsRemovedPunctuation(char c);

// 1. drop the punctuation; 2. drop each forbidden word, in list order, one
// pass each (a word that a later removal brings together stays); 3. keep the
// first maxCharacters UTF-16 units, never half of a surrogate pair.
std::string Apply(std::string_view name, size_t maxCharacters = MAX_CHARACTERS);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace NameFilter
