/*
 * Apply filters a name in three steps: it drops ASCII punctuation, removes the listed words and
 * cuts the rest to a length in UTF-16 units. IsValidUtf8 is a separate strict check that Apply
 * does not call; Apply gets past malformed bytes by counting them singly.
 */
#include "protocol/name_filter.h"

namespace NameFilter {

// Matching is byte for byte, so hiragana and katakana spellings need their own entries. The array
// size must equal the number of words: a spare slot would be an empty word, on which the loop in
// RemoveAll would not advance.
const std::array<std::string_view, 35> FORBIDDEN_WORDS = {
    "バカ",       "ばか",     "馬鹿",   "クソ", "うざい",     "カス",     "クズ",     "あほ",     "アホ",
    "阿呆",       "死ね",     "消えろ", "ぶす", "ブス",       "ちんちん", "おっぱい", "オナニー", "セックス",
    "クリトリス", "陰毛",     "乳首",   "股間", "イラマチオ", "フェラ",   "パイズリ", "アナル",   "スカトロ",
    "コカイン",   "ヘロイン", "精子",   "卵子", "受精",       "自殺",     "自害",     "詐欺"};

bool IsRemovedPunctuation(char c) {
    // Underscore, space, letters and digits stay. Bytes of multi-byte characters lie outside these
    // ranges, so Japanese text passes unharmed.
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60 && c != '_') ||
           (c >= 0x7B && c <= 0x7E);
}

namespace {

std::string RemoveAll(const std::string& text, std::string_view word) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(word, from)) != std::string::npos; from = at + word.size())
        out.append(text, from, at - from);
    out.append(text, from, std::string::npos);
    return out;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // C0 and C1 could only start overlong forms, so they count as stray bytes, as do continuation
    // bytes.
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string Apply(std::string_view name, size_t maxCharacters) {
    std::string text;
    text.reserve(name.size());
    for (char c : name)
        if (!IsRemovedPunctuation(c)) text += c;
    for (std::string_view word : FORBIDDEN_WORDS) text = RemoveAll(text, word);

    size_t units = 0, i = 0;
    while (i < text.size()) {
        size_t len = SequenceLength(static_cast<unsigned char>(text[i]));
        // A sequence cut off by the end of the text is taken byte by byte, so i cannot run past
        // the end.
        if (i + len > text.size()) len = 1;
        size_t u = len == 4 ? 2 : 1;  // a character beyond U+FFFF is a surrogate pair in UTF-16
        // With a limit of 3, "ab" and an emoji need 1 + 1 + 2 = 4 units, so the result is "ab" and
        // the pair is not split.
        if (units + u > maxCharacters) break;
        units += u;
        i += len;
    }
    text.resize(i);
    return text;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = SequenceLength(c);
        if (len == 1 || i + len > text.size()) return false;
        // Keeps the lead byte's payload bits, and each further byte adds six: E3 81 82 gives 3,
        // then 0xC1, then 0x3042.
        uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past 0x10FFFF. Two-byte overlong forms
        // were already refused by SequenceLength.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace NameFilter
