/*
 * Parses and prints the texts that pass between client and server: ids, period codes, JSON ranking
 * answers and form bodies. Nothing is kept between calls, and the parsers report bad input through
 * their return value. Both FromJson overloads go through ParseObject, fill a local record with the
 * field readers and assign it to the caller's only after the last check. Form splits a body at its
 * separators first and unescapes the parts afterwards, the reverse of how Encode builds it.
 */
#include "protocol/wire.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace Wire {

// Compares the exact text, so "010" or " 10" is no period.
std::optional<PeriodCode> ParsePeriodCode(std::string_view text) {
    if (text == "10") return PeriodCode::EntireDuration;
    if (text == "20") return PeriodCode::Today;
    if (text == "30") return PeriodCode::Month;
    return std::nullopt;
}

std::optional<uint32_t> ParseId(std::string_view text) {
    // Ten digits are enough for 4294967295, and the cap keeps the 64-bit sum from overflowing.
    // Leading zeros count towards it: "0000000007" is 7, but one more zero is refused.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return uint32_t(value);
}

std::string ToDecimal(uint32_t value) {
    return std::to_string(value);
}

}  // namespace Wire

namespace {

using nlohmann::json;

// Reads an unsigned 32-bit field; absent is fine (the field keeps 0).
bool ReadUint(const json& object, const char* key, uint32_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    // A number written as 5.0 is a float to the parser and is refused, as is null; only an absent
    // key counts as zero.
    if (!it->is_number_integer()) return false;
    // The parser stores non-negative integers as unsigned, so the two representations need
    // separate range checks.
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        if (v > std::numeric_limits<uint32_t>::max()) return false;
        out = uint32_t(v);
        return true;
    }
    int64_t v = it->get<int64_t>();
    if (v < 0 || v > int64_t(std::numeric_limits<uint32_t>::max())) return false;
    out = uint32_t(v);
    return true;
}

bool ReadInt(const json& object, const char* key, int32_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number_integer()) return false;
    // Clamped before the cast: 18446744073709551615 would otherwise turn into -1 and pass the
    // range check below.
    int64_t v = it->is_number_unsigned()
                    ? int64_t(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(INT64_MAX)))
                    : it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = int32_t(v);
    return true;
}

std::optional<json> ParseObject(std::string_view text) {
    // Without exceptions, malformed text yields a discarded value, which is not an object, so the
    // one test below covers both syntax errors and other JSON types.
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

std::string ToJson(const RankToday& r) {
    return json{{"todayMyDataCnt", r.todayMyDataCnt}, {"myRank", r.myRank}, {"total", r.total}}.dump();
}

std::string ToJson(const RankDisplayInfo& r) {
    // Made an array explicitly so that an empty ranking is written as [] and not as null, which
    // FromJson refuses.
    json list = json::array();
    for (const auto& e : r.rankList)
        list.push_back({{"user_name", e.user_name},
                        {"score", e.score},
                        {"dinosourTypeNum", e.dinosourTypeNum},
                        {"dinosourTypeEnum", e.dinosourTypeEnum}});
    // Names that are not valid UTF-8 never reach the store; replace rather than throw if one did.
    return json{{"myRank", r.myRank}, {"rankList", std::move(list)}}.dump(-1, ' ', false,
                                                                          json::error_handler_t::replace);
}

bool FromJson(std::string_view text, RankToday& out) {
    auto j = ParseObject(text);
    if (!j) return false;
    RankToday r;
    if (!ReadUint(*j, "todayMyDataCnt", r.todayMyDataCnt) || !ReadUint(*j, "myRank", r.myRank) ||
        !ReadUint(*j, "total", r.total))
        return false;
    out = r;
    return true;
}

bool FromJson(std::string_view text, RankDisplayInfo& out) {
    auto j = ParseObject(text);
    if (!j) return false;
    RankDisplayInfo r;
    if (!ReadUint(*j, "myRank", r.myRank)) return false;
    if (auto it = j->find("rankList"); it != j->end()) {
        if (!it->is_array()) return false;
        for (const auto& e : *it) {
            // One bad entry rejects the whole answer instead of being skipped.
            if (!e.is_object()) return false;
            RankDisplayList entry;
            if (auto name = e.find("user_name"); name != e.end()) {
                if (!name->is_string()) return false;
                entry.user_name = name->get<std::string>();
            }
            if (!ReadUint(e, "score", entry.score) || !ReadInt(e, "dinosourTypeNum", entry.dinosourTypeNum) ||
                !ReadInt(e, "dinosourTypeEnum", entry.dinosourTypeEnum))
                return false;
            r.rankList.push_back(std::move(entry));
        }
    }
    // Replaces the caller's list; entries it held before do not remain.
    out = std::move(r);
    return true;
}

namespace Form {

namespace {

// The separators '&' and '=' and the special '+' and '%' must stay out of this set, or Decode
// would misread values that contain them.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '*';
}

void EncodePart(std::string& out, std::string_view text) {
    static const char HEX[] = "0123456789ABCDEF";
    // Unsigned, since a negative char would give a negative index into HEX. The bytes C3 A9 become
    // "%C3%A9".
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// On false, out holds whatever was decoded up to the broken escape.
bool DecodePart(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must be present: "%4" has i + 2 equal to the size and fails, while "%41"
            // gives 'A'.
            if (i + 2 >= text.size()) return false;
            int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

}  // namespace

std::string Encode(const Fields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        EncodePart(out, key);
        out += '=';
        EncodePart(out, value);
    }
    return out;
}

std::optional<Fields> Decode(std::string_view body) {
    Fields fields;
    size_t start = 0;
    // Start may equal the size, after a trailing '&' or for an empty body; that last pair is empty
    // and skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' splits: "a=b=c" is key "a" with value "b=c". Without one, the
            // whole pair is the key and the value stays empty.
            size_t eq = pair.find('=');
            std::string key, value;
            if (!DecodePart(pair.substr(0, eq), key)) return std::nullopt;
            if (eq != std::string_view::npos && !DecodePart(pair.substr(eq + 1), value)) return std::nullopt;
            fields.emplace_back(std::move(key), std::move(value));
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace Form
