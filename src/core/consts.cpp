/*
 * Turns two enumerations into their declared names and back. Both directions index the same name
 * tables by the enumeration's number, so table order has to match the declarations. The TryParse
 * overloads share ParseIndex and write `out` only on success.
 */
#include "core/consts.h"

#include <array>
#include <charconv>

namespace {

// The position is the FruitsType value, Cherry 0 to Watermelon 10. A name too many fails to
// compile, but one too few compiles and leaves an empty last name.
constexpr std::array<std::string_view, Consts::FRUITS_TYPE_COUNT> FRUITS_NAMES = {
    "Cherry", "Strawberry", "Grapes",    "Orange", "Persimmon",  "Apple",
    "Pear",   "Peach",      "Pineapple", "Melon",  "Watermelon",
};
constexpr std::array<std::string_view, 2> ROTATION_NAMES = {"degrees", "LongPress"};

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A declared name (case as declared) or the decimal value of a declared member.
// Undeclared numbers are refused: they would index past the game's tables.
template <size_t N>
bool ParseIndex(std::string_view text, const std::array<std::string_view, N>& names, int32_t& out) {
    text = Trim(text);
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            out = int32_t(i);
            return true;
        }
    // from_chars accepts no leading plus, so one is removed here: "+3" gives 3, while "++3" is
    // refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing characters such as "3x". With eleven names "10" passes, and
    // "11" and "-1" are refused.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0 || v >= int32_t(N))
        return false;
    out = v;
    return true;
}

}  // namespace

std::string_view ToString(Consts::FruitsType type) {
    auto i = static_cast<int32_t>(type);
    // A number cast to the enumeration can lie outside the table, so the range is checked before
    // indexing.
    return i >= 0 && i < Consts::FRUITS_TYPE_COUNT ? FRUITS_NAMES[size_t(i)] : std::string_view{};
}

std::string_view ToString(Consts::FruitsRotationType type) {
    auto i = static_cast<int32_t>(type);
    return i >= 0 && i < int32_t(ROTATION_NAMES.size()) ? ROTATION_NAMES[size_t(i)] : std::string_view{};
}

bool TryParse(std::string_view text, Consts::FruitsType& out) {
    int32_t v = 0;
    if (!ParseIndex(text, FRUITS_NAMES, v)) return false;
    out = static_cast<Consts::FruitsType>(v);
    return true;
}

bool TryParse(std::string_view text, Consts::FruitsRotationType& out) {
    int32_t v = 0;
    if (!ParseIndex(text, ROTATION_NAMES, v)) return false;
    out = static_cast<Consts::FruitsRotationType>(v);
    return true;
}
