#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Base64 {

std::string Encode(std::span<const uint8_t> bytes);

// Strict: the length must be a multiple of 4, only alphabet characters, at most
// two "=" and only at the end, and the unused low bits of the last symbol zero.
// Whitespace is rejected too: stored texts never contain any.
std::optional<std::vector<uint8_t>> Decode(std::string_view text);

}  // namespace Base64
