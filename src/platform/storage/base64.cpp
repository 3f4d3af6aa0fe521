/*
 * Converts bytes to Base64 text and back, three bytes to four symbols at a time, gathering each
 * block in a 24-bit value and shifting the pieces out. Both directions loop over the full blocks
 * and treat the last one apart when it may be short.
 */
#include "platform/storage/base64.h"

#include <array>

namespace Base64 {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Symbols map to 0..63, so a set bit among the top two marks an invalid one, even after several
// lookups are ORed together.
constexpr uint8_t INVALID = 0xFF;

constexpr std::array<uint8_t, 256> MakeReverse() {
    std::array<uint8_t, 256> r{};
    for (auto& v : r) v = INVALID;
    for (uint8_t i = 0; i < 64; ++i) r[static_cast<uint8_t>(ALPHABET[i])] = i;
    return r;
}
constexpr std::array<uint8_t, 256> REVERSE = MakeReverse();

}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols. The "=" fill is the
    // padding, as a short group overwrites only the symbols it needs.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        o[0] = ALPHABET[v >> 18];
        o[1] = ALPHABET[(v >> 12) & 63];
        o[2] = ALPHABET[(v >> 6) & 63];
        o[3] = ALPHABET[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero: the single byte 0x4D gives v = 0x4D0000, symbols 19 and 16,
        // so "TQ==".
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        o[0] = ALPHABET[v >> 18];
        o[1] = ALPHABET[(v >> 12) & 63];
        if (rest == 2) o[2] = ALPHABET[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // A non-empty text has at least 4 characters here, so size() - 2 is in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<uint8_t> out(text.size() / 4 * 3 - padding);
    uint8_t* o = out.data();
    const size_t full = text.empty() ? 0 : text.size() - 4;  // the last block may be padded
    for (size_t i = 0; i < full; i += 4, o += 3) {
        uint8_t a = REVERSE[uint8_t(text[i])], b = REVERSE[uint8_t(text[i + 1])],
                c = REVERSE[uint8_t(text[i + 2])], d = REVERSE[uint8_t(text[i + 3])];
        if ((a | b | c | d) & 0xC0) return std::nullopt;  // a symbol outside the alphabet, "=" included
        uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | d;
        o[0] = uint8_t(v >> 16);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v);
    }
    if (text.empty()) return out;

    const size_t symbols = 4 - padding;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
        uint8_t d = 0;
        if (k < symbols) {
            d = REVERSE[uint8_t(text[full + k])];
            // Also refuses excess padding: "A===" counts as padding 2, and its second symbol is
            // then "=".
            if (d == INVALID) return std::nullopt;
        }
        // Padding shifts in zeros, so v spans 24 bits whatever the padding. "TR==" gives 0x4D1000,
        // whose low 16 bits are not zero, and is refused; "TQ==" gives 0x4D0000 and passes.
        v = v << 6 | d;
    }
    // Non-zero bits beyond the last byte would mean another encoder's text,
    // or a damaged one; either way not ours to guess at.
    if ((symbols == 2 && (v & 0xFFFF) != 0) || (symbols == 3 && (v & 0xFF) != 0)) return std::nullopt;
    o[0] = uint8_t(v >> 16);
    if (symbols >= 3) o[1] = uint8_t(v >> 8);
    if (symbols == 4) o[2] = uint8_t(v);
    return out;
}

}  // namespace Base64
