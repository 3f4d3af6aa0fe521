/*
 * Lays out labels in Latin, Thai and CJK fonts and renders them to alpha masks. LayOutRequest cuts
 * the text at newlines, Analyse splits each paragraph into runs of one face and script and notes
 * where lines may break, and LayOut fills lines at a given pixel size, with smaller sizes tried if
 * the request allows shrinking. Measure, LayOutGlyphs and Render all build on that result. Offsets
 * are bytes within a paragraph. Open fonts, font paths and glyph coverage sit in static caches
 * shared by all calls, and fonts may be trimmed only before a layout begins.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/render/text_internal.h"
#include "platform/scene/assets.h"
#include "platform/scene/log.h"

namespace {

// ---------------------------------------------------------------- faces

enum class Family { Latin, Thai, Cjk };

struct Face {
    Family family = Family::Latin;
    bool bold = false;
    int cjkIndex = 0;  // faces of the CJK collection: 0 JP, 1 KR, 2 SC, 3 TC
    // Packs the face into one number for use as a cache key: the CJK index takes the low two bits,
    // bold the next, the family the rest. Bold simplified Chinese is 2 * 8 + 4 + 2 = 22. An index
    // above 3 would collide with bold.
    int id() const { return int(family) * 8 + (bold ? 4 : 0) + cjkIndex; }
    bool operator==(const Face& o) const { return id() == o.id(); }
};

const char* FileName(Family f, bool bold) {
    switch (f) {
        case Family::Latin:
            return bold ? "NotoSans-Bold.ttf" : "NotoSans-Regular.ttf";
        case Family::Thai:
            return bold ? "NotoSansThai-Bold.ttf" : "NotoSansThai-Regular.ttf";
        case Family::Cjk:
            return bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc";
    }
    return "";
}

// Bundled fonts win over the system's; a font elsewhere under
// /usr/share/fonts is found by name as a last resort.
std::string FindFile(const std::string& name) {
    namespace fs = std::filesystem;
    // With an error code the filesystem calls report a missing or unreadable directory instead of
    // throwing; in the recursive search below an error ends the loop.
    std::error_code ec;
    for (const std::string& dir : {Assets::Path("fonts"), std::string("/usr/share/fonts/truetype/noto"),
                                   std::string("/usr/share/fonts/opentype/noto")}) {
        fs::path p = fs::path(dir) / name;
        if (fs::exists(p, ec)) return p.string();
    }
    for (fs::recursive_directory_iterator it("/usr/share/fonts", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name) return it->path().string();
    return {};
}

// The file behind a face, or empty; a missing bold face uses the regular one.
const std::string& FacePath(Family f, bool bold) {
    // Empty results are stored too, so the disk is searched and the warning logged once per face.
    // Returned references stay valid, since map entries do not move.
    static std::map<int, std::string> paths;
    int key = int(f) * 2 + (bold ? 1 : 0);
    auto it = paths.find(key);
    if (it != paths.end()) return it->second;
    std::string p = FindFile(FileName(f, bold));
    // The recursive call settles and stores the regular face first; the bold key then gets the
    // same path.
    if (p.empty() && bold) p = FacePath(f, false);
    if (p.empty()) Debug::LogWarning(std::string("Font not found: ") + FileName(f, bold));
    return paths[key] = p;
}

// Starts SDL_ttf on first need. A failure is tried again on the next call but logged only once.
bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() == 0) return true;
    static bool logged = false;
    if (!logged) Debug::LogError(std::string("TTF_Init failed: ") + TTF_GetError());
    logged = true;
    return false;
}

// Open fonts by face and pixel size. The CJK collection is large, so faces
// open only when a label needs them.
struct FontCache {
    struct Entry {
        TTF_Font* font = nullptr;
        // Value of `clock` at the last use, a running count and not a time; the smallest is
        // evicted first.
        uint64_t lastUse = 0;
    };
    std::map<std::pair<int, int>, Entry> fonts;
    uint64_t clock = 0;
    // A limit that Trim restores, not a hard one: a label that tries several sizes opens a font
    // per face and size and may go past it.
    static constexpr size_t CAPACITY = 48;

    // The process keeps its fonts to the end; close them so nothing is left
    // unaccounted for at exit (TTF_Quit is never called, so this is safe).
    ~FontCache() {
        for (auto& [key, entry] : fonts) TTF_CloseFont(entry.font);
    }

    // Returns the open font for a face and size, opening it if needed. The cache keeps ownership,
    // so callers must not close it. Null means that no file was found, SDL_ttf did not start or
    // the file did not open; none of these is stored, so the next call tries again.
    TTF_Font* Get(Face face, int px) {
        auto key = std::make_pair(face.id(), px);
        auto it = fonts.find(key);
        if (it != fonts.end()) {
            it->second.lastUse = ++clock;
            return it->second.font;
        }
        const std::string& path = FacePath(face.family, face.bold);
        if (path.empty() || !EnsureTtf()) return nullptr;
        TTF_Font* f = TTF_OpenFontIndex(path.c_str(), px, face.family == Family::Cjk ? face.cjkIndex : 0);
        if (!f) {
            Debug::LogWarning("Font could not be opened: " + path + " (" + TTF_GetError() + ")");
            return nullptr;
        }
        fonts[key] = {f, ++clock};
        return f;
    }
    // Only between labels: pointers handed out for one label stay valid.
    void Trim() {
        while (fonts.size() > CAPACITY) {
            auto oldest = fonts.begin();
            for (auto it = fonts.begin(); it != fonts.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            // The font must be closed before its entry goes, because Entry does not own it by
            // itself.
            TTF_CloseFont(oldest->second.font);
            fonts.erase(oldest);
        }
    }
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

// Whether the face has a glyph for `cp`, remembered per face and character. Coverage does not
// depend on size, so 32 pixels serves for all. A font that cannot be opened counts as providing
// nothing.
bool Provides(Face face, char32_t cp) {
    static std::unordered_map<uint64_t, bool> known;
    // Face id in the upper half, character in the lower, so no two pairs share a key.
    uint64_t key = (uint64_t(face.id()) << 32) | cp;
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    TTF_Font* f = Fonts().Get(face, 32);
    bool has = f && TTF_GlyphIsProvided32(f, cp) != 0;
    return known[key] = has;
}

// Picks the face within the CJK collection, as the same Han character is drawn differently by
// region. "zh-TW" and "zh-Hant" give 3, other "zh" locales 2, "ko" 1, and all else 0.
int CjkIndexFor(const std::string& locale) {
    if (locale.rfind("ko", 0) == 0) return 1;
    if (locale.rfind("zh", 0) == 0) {
        bool traditional = locale.find("Hant") != std::string::npos ||
                           locale.find("TW") != std::string::npos || locale.find("HK") != std::string::npos ||
                           locale.find("MO") != std::string::npos;
        return traditional ? 3 : 2;
    }
    return 0;
}

// Faces in order of preference; Analyse takes the first that has the character. The locale's own
// face leads, so Latin letters in a Japanese label come from the CJK font if it has them and match
// their neighbours.
std::vector<Face> Chain(const std::string& locale, bool bold) {
    Face latin{Family::Latin, bold, 0}, thai{Family::Thai, bold, 0},
        cjk{Family::Cjk, bold, CjkIndexFor(locale)};
    bool cjkFirst = locale.rfind("ja", 0) == 0 || locale.rfind("ko", 0) == 0 || locale.rfind("zh", 0) == 0;
    if (cjkFirst) return {cjk, latin, thai};
    if (locale.rfind("th", 0) == 0) return {thai, latin, cjk};
    return {latin, thai, cjk};
}

// ---------------------------------------------------------------- characters

struct Codepoint {
    char32_t cp;
    size_t begin, end;  // byte range
};

// Splits the string into characters with their byte ranges. A bad or cut-off sequence yields
// U+FFFD for one byte and decoding resumes at the next, so the ranges cover the string without
// gaps.
std::vector<Codepoint> DecodeUtf8(const std::string& s) {
    std::vector<Codepoint> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // The length comes from the lead byte's top bits; a stray continuation byte gives 0 and is
        // treated as bad.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = 0xFFFD;
        bool ok = len > 0 && i + len <= s.size();
        if (ok) {
            // Keeps the lead byte's payload, then adds six bits per following byte: E0 B8 81 gives
            // 0, then 0x38, then 0x0E01.
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < len; ++k) {
                unsigned char cc = s[i + k];
                if ((cc & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        if (!ok) {
            out.push_back({0xFFFD, i, i + 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, i + len});
        i += len;
    }
    return out;
}

// Characters that attach to the one before: Thai upper and lower vowels and tone marks, combining
// accents, variation selectors, the zero-width joiner and the kana voicing marks. Runs, line
// breaks and glyph boxes all rely on this to keep clusters together.
bool IsMark(char32_t c) {
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||
           (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x200D || c == 0x3099 || c == 0x309A;
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0x00A0;
}

// ISO 15924 script of a letter; empty for characters every script shares
// (digits, punctuation, spaces), which join the run around them.
const char* ScriptOf(char32_t c) {
    if (c >= 0x0E00 && c <= 0x0E7F) return "Thai";
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF))
        return "Hang";
    if (c >= 0x3040 && c <= 0x309F) return "Hira";
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return "Kana";
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x2FFFF))
        return "Hani";
    if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
    if (c >= 0x0370 && c <= 0x03FF) return "Grek";
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= 0x00C0 && c <= 0x024F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF))
        return "Latn";
    return "";
}

// Scripts that may break between any two characters. Hangul is left out, so Korean breaks at its
// spaces.
bool IsIdeographic(const char* script) {
    return script[0] && (std::strcmp(script, "Hani") == 0 || std::strcmp(script, "Hira") == 0 ||
                         std::strcmp(script, "Kana") == 0);
}
// Closing punctuation never starts a line; opening punctuation never ends one.
bool NoBreakBefore(char32_t c) {
    // Besides punctuation the set holds the long-vowel mark and small kana, which are read with
    // the character before them.
    static const char32_t set[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF09, 0x300D,
                                   0x300F, 0x3011, 0x30FC, 0x2026, 0x3063, 0x30C3, 0x3083, 0x3085,
                                   0x3087, 0x30E3, 0x30E5, 0x30E7, ')',    ']',    '}',    ',',
                                   '.',    '!',    '?',    ':',    ';',    0xFF1A};
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}
bool NoBreakAfter(char32_t c) {
    return c == 0x300C || c == 0x300E || c == 0x3010 || c == 0xFF08 || c == '(' || c == '[' || c == '{';
}
// These vowels are written before the consonant they belong to, so a line must not be cut right
// after one.
bool IsThaiLeadingVowel(char32_t c) {
    return c >= 0x0E40 && c <= 0x0E44;
}

// ---------------------------------------------------------------- layout

// A stretch of one paragraph drawn with one face and one script.
struct Run {
    Face face;
    // A four-letter script tag, handed to SDL_ttf before the run is shaped. It is empty only while
    // Analyse is still collecting the run.
    std::string script;
    size_t begin, end;  // byte range in the paragraph
};

struct Paragraph {
    std::string text;
    std::vector<Codepoint> cps;
    std::vector<Run> runs;
    // Both offset lists must stay in ascending order, as BreakParagraph searches them by
    // bisection. Neither contains 0.
    std::vector<size_t> breaks;    // byte offsets where a line may start (after spaces, around ideographs)
    std::vector<size_t> clusters;  // byte offsets where a line may be forced to start
    // Characters that no face in the chain has; control characters are not counted.
    int missing = 0;
};

bool IsThai(char32_t c) {
    return c >= 0x0E00 && c <= 0x0E7F;
}

// Thai writes no spaces between words: libthai's dictionary finds where lines
// may break, so a line never ends inside a word it knows.
void AddThaiWordBreaks(Paragraph& p) {
    // Freed at exit, as the fonts are, so leak checks see nothing left behind.
    static std::unique_ptr<ThBrk, void (*)(ThBrk*)> breaker = [] {
        ThBrk* b = th_brk_new(nullptr);
        if (!b)
            Debug::LogWarning(
                "Thai word breaks unavailable (no libthai dictionary): Thai lines break between letters");
        return std::unique_ptr<ThBrk, void (*)(ThBrk*)>(b, th_brk_delete);
    }();
    // Without a dictionary no word breaks are added, and Thai lines fall back to the cluster
    // offsets.
    if (!breaker) return;
    bool added = false;
    for (size_t i = 0; i < p.cps.size();) {
        if (!IsThai(p.cps[i].cp)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < p.cps.size() && IsThai(p.cps[end].cp)) ++end;
        std::vector<thwchar_t> word;
        for (size_t k = i; k < end; ++k) word.push_back(thwchar_t(p.cps[k].cp));
        // libthai expects a zero-terminated string.
        word.push_back(0);
        // There cannot be more breaks inside the stretch than it has characters, so this is room
        // enough.
        std::vector<int> pos(end - i);
        int n = th_brk_wc_find_breaks(breaker.get(), word.data(), pos.data(), pos.size());
        // Positions count characters from the start of this Thai stretch, so they go through `cps`
        // to become byte offsets. Those at either end of the stretch are not word breaks and are
        // dropped.
        for (int k = 0; k < n; ++k)
            if (pos[k] > 0 && size_t(pos[k]) < end - i)
                p.breaks.push_back(p.cps[i + pos[k]].begin), added = true;
        i = end;
    }
    // The new offsets were appended behind those from spaces and ideographs, so order must be
    // restored and duplicates removed.
    if (added) {
        std::sort(p.breaks.begin(), p.breaks.end());
        p.breaks.erase(std::unique(p.breaks.begin(), p.breaks.end()), p.breaks.end());
    }
}

// Decodes a paragraph, groups its characters into runs and collects the offsets where lines may
// start. None of this depends on the pixel size, so one analysis serves every size that shrinking
// tries.
Paragraph Analyse(std::string text, const std::vector<Face>& chain, bool shapeScripts) {
    Paragraph p;
    p.text = std::move(text);
    p.cps = DecodeUtf8(p.text);
    for (size_t i = 0; i < p.cps.size(); ++i) {
        char32_t c = p.cps[i].cp;
        // Fetched again for each character, because adding a run may move the others in memory.
        Run* cur = p.runs.empty() ? nullptr : &p.runs.back();
        if (cur && IsMark(c)) {  // marks stay with their base so clusters are never split
            cur->end = p.cps[i].end;
            continue;
        }
        std::string script = ScriptOf(c);
        Face face = chain[0];
        // Digits, spaces and punctuation stay in the current run's face if it has them, even when
        // a face earlier in the chain has them too. This keeps "abc 12" in one run, shaped
        // together.
        if (script.empty() && cur && Provides(cur->face, c)) {
            face = cur->face;
        } else {
            bool found = false;
            for (const Face& f : chain)
                if (Provides(f, c)) {
                    face = f, found = true;
                    break;
                }
            // The character stays with the chain's first face, which draws whatever it has for a
            // missing glyph.
            if (!found && c >= 0x20) ++p.missing;
        }
        // With script shaping off, all letters carry one tag, so runs split only where the face
        // changes.
        if (!shapeScripts && !script.empty()) script = "Latn";
        bool sameRun =
            cur && cur->face == face && (script.empty() || cur->script.empty() || cur->script == script);
        if (sameRun) {
            // A run that began with shared characters takes the script of its first letter: in
            // "12ab" the digits become Latin as well.
            if (cur->script.empty()) cur->script = script;
            cur->end = p.cps[i].end;
        } else {
            p.runs.push_back({face, script, p.cps[i].begin, p.cps[i].end});
        }
    }
    for (auto& r : p.runs)
        if (r.script.empty()) r.script = "Latn";

    // Starts at the second character, since offset 0 is where the first line begins anyway.
    for (size_t i = 1; i < p.cps.size(); ++i) {
        char32_t prev = p.cps[i - 1].cp, c = p.cps[i].cp;
        size_t at = p.cps[i].begin;
        if (!IsMark(c) && !IsThaiLeadingVowel(prev)) p.clusters.push_back(at);
        // No break is offered before a space. Spaces stay at the end of the line above, where they
        // are trimmed, so "ab cd" can break only at byte 3.
        if (IsSpace(c) || IsMark(c)) continue;
        bool afterSpace = IsSpace(prev);
        bool ideograph = IsIdeographic(ScriptOf(c)) || IsIdeographic(ScriptOf(prev));
        // The punctuation rules override both reasons to break, so a closing bracket after an
        // ideograph stays on its line.
        if ((afterSpace || ideograph) && !NoBreakBefore(c) && !NoBreakAfter(prev)) p.breaks.push_back(at);
    }
    AddThaiWordBreaks(p);
    return p;
}

struct Metrics {
    int ascent = 0, descent = 0, lineSkip = 0;
};

// Measures parts of one paragraph at one pixel size. It refers to the paragraph without owning it,
// and `ok` turns false, and stays so, once a run cannot be measured.
struct Measurer {
    const Paragraph& p;
    int px;
    bool ok = true;

    TTF_Font* Font(const Run& r) {
        TTF_Font* f = Fonts().Get(r.face, px);
        // Set on every use, because the cached font is shared and may still carry the script of
        // another run.
        if (f) TTF_SetFontScriptName(f, r.script.c_str());
        return f;
    }
    // Width of bytes [a, b) of the paragraph, shaped run by run.
    int Width(size_t a, size_t b) {
        int total = 0;
        for (const Run& r : p.runs) {
            // The part of the run inside [a, b). A run cut by a line end is shaped again from the
            // piece alone, so its width may differ from a share of the whole.
            size_t s = std::max(a, r.begin), e = std::min(b, r.end);
            if (s >= e) continue;
            TTF_Font* f = Font(r);
            int w = 0, h = 0;
            if (!f || TTF_SizeUTF8(f, p.text.substr(s, e - s).c_str(), &w, &h) != 0) ok = false;
            total += w;
        }
        return total;
    }
};

struct Line {
    size_t paragraph;
    // Byte range in the paragraph, without the spaces at the end of a wrapped line.
    size_t begin, end;
    int width;
    bool splitsWord = false;  // forced inside a word of a script that spaces its words
};

// Moves `end` back over trailing spaces but not past `begin`. Spaces may take several bytes
// (U+3000 has three), so it first steps back over continuation bytes to the start of the last
// character.
size_t TrimSpacesBack(const Paragraph& p, size_t begin, size_t end) {
    while (end > begin) {
        size_t k = end - 1;
        while (k > begin && (static_cast<unsigned char>(p.text[k]) & 0xC0) == 0x80) --k;
        auto cps = DecodeUtf8(p.text.substr(k, end - k));
        if (cps.empty() || !IsSpace(cps[0].cp)) break;
        end = k;
    }
    return end;
}

bool IsWordChar(char32_t c) {
    const char* script = ScriptOf(c);
    return (c >= '0' && c <= '9') || std::strcmp(script, "Latn") == 0 || std::strcmp(script, "Cyrl") == 0 ||
           std::strcmp(script, "Grek") == 0;
}

// True when a line starting at byte `at` cuts a Latin, Cyrillic or Greek word
// (or a number) in two. Thai and CJK lines are cut between clusters by design.
bool SplitsWord(const Paragraph& p, size_t at) {
    // Zero means there is no neighbour on that side, so a cut at either end of the text splits
    // nothing.
    char32_t before = 0, after = 0;
    for (const Codepoint& c : p.cps) {
        if (c.begin >= at) {
            after = c.cp;
            break;
        }
        // Marks are passed over, so a letter with a combining accent still counts as the letter
        // before the cut.
        if (!IsMark(c.cp)) before = c.cp;
    }
    return before && after && IsWordChar(before) && IsWordChar(after);
}

// Start of the first character at or after `at` that is not a space, or the text's length if only
// spaces remain.
size_t SkipSpaces(const Paragraph& p, size_t at) {
    for (const auto& c : p.cps)
        if (c.begin >= at) {
            if (!IsSpace(c.cp)) return c.begin;
            at = c.end;
        }
    return std::min(at, p.text.size());
}

// Greedy fill: the furthest break that fits, else the furthest cluster
// boundary that fits, else one cluster (a line never stays empty).
void BreakParagraph(const Paragraph& p, size_t index, Measurer& m, int maxWidth, std::vector<Line>& lines) {
    size_t start = 0, len = p.text.size();
    // An empty paragraph still produces a line, so blank lines in a label keep their height.
    if (len == 0) {
        lines.push_back({index, 0, 0, 0});
        return;
    }
    while (start < len) {
        int whole = m.Width(start, len);
        // A maxWidth of zero or less means no wrapping: the whole paragraph becomes one line.
        if (maxWidth <= 0 || whole <= maxWidth) {
            lines.push_back({index, start, len, whole});
            return;
        }
        // Widths grow with the end offset, so the furthest fitting offset is a binary search.
        auto furthest = [&](const std::vector<size_t>& offsets) -> std::pair<size_t, int> {
            // Offsets up to the current line's start are left out. That makes every candidate
            // greater than 0, so `best` = 0 can stand for none fitting.
            auto first = std::upper_bound(offsets.begin(), offsets.end(), start);
            size_t lo = 0, hi = size_t(offsets.end() - first);  // candidates [0, hi)
            size_t best = 0;
            int bestWidth = 0;
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                size_t b = first[mid];
                // Trailing spaces do not count, so a word that just fits is not pushed down by the
                // space after it.
                int w = m.Width(start, TrimSpacesBack(p, start, b));
                if (w <= maxWidth) {
                    // With limit 100 and widths 40, 80 and 120 at offsets 4, 8 and 12, offset 8
                    // fits and is kept, 12 is then tried and fails, and 8 is returned.
                    best = b, bestWidth = w, lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            return {best, bestWidth};
        };
        auto [b, w] = furthest(p.breaks);
        bool forced = b == 0;
        if (b == 0) std::tie(b, w) = furthest(p.clusters);
        if (b == 0) {
            // Not even one cluster fits, so one is taken regardless. This guarantees that the loop
            // moves on, at the price of a line wider than maxWidth.
            auto next = std::upper_bound(p.clusters.begin(), p.clusters.end(), start);
            b = next == p.clusters.end() ? len : *next;
            w = m.Width(start, b);
        }
        size_t e = TrimSpacesBack(p, start, b);
        // Only a forced cut can split a word; regular breaks are never flagged. The width is
        // measured again if spaces were trimmed after all, which costs nothing extra otherwise.
        lines.push_back({index, start, e, e == b ? w : m.Width(start, e), forced && SplitsWord(p, b)});
        // The next line begins at a visible character; if only spaces are left, the loop ends
        // without another line.
        start = SkipSpaces(p, b);
    }
}

struct Layout {
    std::vector<Line> lines;
    Metrics metrics;
    int width = 0, height = 0;
    int splitWords = 0;
    bool ok = true;
};

// Breaks all paragraphs into lines at one pixel size and measures the block. The metrics are the
// largest among all faces used anywhere, so every line has the same spacing even if only one of
// them holds a tall script.
Layout LayOut(const std::vector<Paragraph>& paragraphs, int px, int maxWidth) {
    Layout out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        Measurer m{paragraphs[i], px};
        BreakParagraph(paragraphs[i], i, m, maxWidth, out.lines);
        out.ok = out.ok && m.ok;
        for (const Run& r : paragraphs[i].runs)
            if (TTF_Font* f = Fonts().Get(r.face, px)) {
                out.metrics.ascent = std::max(out.metrics.ascent, TTF_FontAscent(f));
                // SDL_ttf gives the descent as a negative number below the baseline; here it is
                // kept positive.
                out.metrics.descent = std::max(out.metrics.descent, -TTF_FontDescent(f));
                out.metrics.lineSkip = std::max(out.metrics.lineSkip, TTF_FontLineSkip(f));
            }
    }
    if (out.metrics.ascent == 0)  // nothing but empty lines: size them by the first face
        if (TTF_Font* f = Fonts().Get(Face{}, px)) {
            out.metrics = {TTF_FontAscent(f), -TTF_FontDescent(f), TTF_FontLineSkip(f)};
        }
    Metrics& mt = out.metrics;
    // Some fonts may ask for less than their full height, or the largest ascent and descent may
    // come from different faces; this floor keeps lines from overlapping.
    mt.lineSkip = std::max(mt.lineSkip, mt.ascent + mt.descent);
    for (const Line& l : out.lines) {
        out.width = std::max(out.width, l.width);
        out.splitWords += l.splitsWord;
    }
    // The last line adds its ascent and descent, not a full skip: three lines with skip 30, ascent
    // 20 and descent 6 are 2 * 30 + 26 = 86 high.
    out.height = out.lines.empty() ? 0 : int(out.lines.size() - 1) * mt.lineSkip + mt.ascent + mt.descent;
    return out;
}

// Alpha of one shaped run, composited with max so neighbours never darken
// each other's edges.
void Blit(SDL_Surface* s, std::vector<uint8_t>& dst, int dw, int dh, int x0, int y0) {
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // If the conversion fails the run is left out of the picture.
    if (!argb) return;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        int ty = y0 + y;
        // Shaped glyphs can reach past the measured box, so rows and columns outside the target
        // are skipped.
        if (ty < 0 || ty >= dh) continue;
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            int tx = x0 + x;
            if (tx < 0 || tx >= dw) continue;
            uint8_t a = uint8_t(row[x] >> 24);
            uint8_t& d = dst[size_t(ty) * dw + tx];
            d = std::max(d, a);
        }
    }
    SDL_UnlockSurface(argb);
    // Frees only the converted copy; the surface passed in remains the caller's.
    if (argb != s) SDL_FreeSurface(argb);
}

// An outline is the glyph alpha grown by a disc of radius r.
std::vector<uint8_t> Dilate(const std::vector<uint8_t>& src, int w, int h, int r) {
    // The result is larger than the source by `r` on every side. Disc offsets are at most `r`, so
    // the writes below need no bounds check.
    int ow = w + 2 * r, oh = h + 2 * r;
    std::vector<uint8_t> out(size_t(ow) * oh, 0);
    // The limit r * r + r, instead of r * r, gives a fuller disc. At r = 1 it is 2, so the
    // diagonals count; at r = 2 it is 6, which takes in (2, 1) but not the corner (2, 2).
    std::vector<std::pair<int, int>> disc;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r + r) disc.push_back({dx, dy});
    // Outside the source counts as empty, so a solid pixel on the border is treated as an edge and
    // spreads.
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : src[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t a = src[size_t(y) * w + x];
            if (!a) continue;
            uint8_t& self = out[size_t(y + r) * ow + (x + r)];
            self = std::max(self, a);
            // Inside a glyph the edge pixels' discs already reach as far.
            if (a == 255 && at(x - 1, y) == 255 && at(x + 1, y) == 255 && at(x, y - 1) == 255 &&
                at(x, y + 1) == 255)
                continue;
            for (auto [dx, dy] : disc) {
                // Keeps the strongest alpha that reaches a pixel, so soft glyph edges give a soft
                // outline and overlapping discs do not add up.
                uint8_t& d = out[size_t(y + r + dy) * ow + (x + r + dx)];
                d = std::max(d, a);
            }
        }
    return out;
}

}  // namespace

// Joins the request's settings into one string. A setting that changes the picture has to be part
// of it, or two different labels would get the same key. The flags and alignment have no
// separators, so each must stay a single character.
std::string TextRequest::CacheKey() const {
    return text + '\x1f' + locale + '\x1f' + std::to_string(pixelSize) + ',' + std::to_string(outlinePx) +
           ',' + std::to_string(boxWidth) + ',' + std::to_string(boxHeight) + ',' + char('0' + bold) +
           char('0' + wrap) + char('0' + shrinkToFit) + char('0' + hAlign) + char('0' + shapeScripts);
}

namespace TextEngine {

bool Available() {
    // -1 until the first call. The answer is then fixed for the process, so fonts that turn up
    // later are not noticed.
    static int state = -1;
    if (state < 0) {
        state = !FacePath(Family::Latin, false).empty() || !FacePath(Family::Thai, false).empty() ||
                !FacePath(Family::Cjk, false).empty();
        if (!state) Debug::LogError("No font found: labels will be blank");
        state = state && EnsureTtf();
    }
    return state == 1;
}

// File name of the face that leads the chain, with the collection index for CJK: bold "zh-CN"
// gives "NotoSansCJK-Bold.ttc#2". It is a name only, and the file need not exist.
std::string PrimaryFace(const std::string& locale, bool bold) {
    Face f = Chain(locale, bold)[0];
    std::string name = FileName(f.family, bold);
    if (f.family == Family::Cjk) name += "#" + std::to_string(f.cjkIndex);
    return name;
}

// Characters that neither the locale's own face nor the Latin one has, each listed once. Later
// faces in the chain do not count, even though Render would use them. Both weights are checked,
// and a gap in either is enough. Without fonts the list is empty.
std::vector<char32_t> Uncovered(const std::string& text, const std::string& locale) {
    std::vector<char32_t> out;
    if (!Available()) return out;
    for (const Codepoint& c : DecodeUtf8(text)) {
        if (c.cp < 0x20 || std::find(out.begin(), out.end(), c.cp) != out.end()) continue;
        for (bool bold : {false, true}) {
            Face own = Chain(locale, bold)[0], latin{Family::Latin, bold, 0};
            if (!Provides(own, c.cp) && !Provides(latin, c.cp)) {
                out.push_back(c.cp);
                break;
            }
        }
    }
    return out;
}

namespace {

// The request's paragraphs laid out at the size shrinking settles on.
struct Laid {
    std::vector<Paragraph> paragraphs;
    std::vector<size_t> starts;  // byte offset of each paragraph in the request's text
    Layout layout;
    int px = 0;
};

// Splits, analyses and lays out the request, shrinking if asked. Size is sought in two passes:
// first the largest that fits with all words whole, then, if there is none, the largest that
// merely fits the box.
Laid LayOutRequest(const TextRequest& req) {
    Laid laid;
    auto chain = Chain(req.locale, req.bold);
    std::vector<Paragraph>& paragraphs = laid.paragraphs;
    size_t start = 0;
    while (true) {
        size_t nl = req.text.find('\n', start);
        std::string part = req.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Drops the carriage return of a CRLF line end. It sits at the end of the part, so the
        // offsets in `starts` stay right.
        if (!part.empty() && part.back() == '\r') part.pop_back();
        paragraphs.push_back(Analyse(part, chain, req.shapeScripts));
        laid.starts.push_back(start);
        // Checked after adding the part, so empty text gives one empty paragraph and a final
        // newline gives an empty last one.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    // Without wrapping lines are not broken at the box width, but `inBox` still compares against
    // it, so an overlong line can trigger shrinking.
    int maxWidth = req.wrap ? req.boxWidth : 0;
    auto inBox = [&](const Layout& l) {
        return (req.boxWidth <= 0 || l.width <= req.boxWidth) &&
               (req.boxHeight <= 0 || l.height <= req.boxHeight);
    };
    // A word cut in two reads as a clipped label: shrinking comes first, and a
    // word is cut only when it is too long even at the smallest size.
    auto whole = [&](const Layout& l) { return inBox(l) && l.splitWords == 0; };
    // The largest size in [floor, top] whose layout passes `ok`; the floor when none does.
    auto largest = [&](auto ok, int top, Layout& out) {
        // Shrinking stops at half the requested size, rounded up: 25 goes no lower than 13.
        int lo = std::max(1, (req.pixelSize + 1) / 2), hi = top;
        // Laid out at the floor first, so that `out` holds a usable layout even if no size passes.
        out = LayOut(paragraphs, lo, maxWidth);
        int best = lo;
        while (lo < hi) {
            // Rounded up so that `lo = mid` always makes progress: with 12 and 13 left it tries
            // 13. Rounding down would try 12 for ever.
            int mid = (lo + hi + 1) / 2;
            Layout l = LayOut(paragraphs, mid, maxWidth);
            if (ok(l)) {
                lo = mid, best = mid, out = std::move(l);
            } else {
                hi = mid - 1;
            }
        }
        return best;
    };
    int px = req.pixelSize;
    Layout layout = LayOut(paragraphs, px, maxWidth);
    if (req.shrinkToFit && !whole(layout)) {
        // Kept because the full size may win after all, if it fits the box and only splits words.
        Layout full = std::move(layout);
        px = largest(whole, req.pixelSize - 1, layout);
        if (!whole(layout)) {  // no size keeps every word whole: cut at the largest size that fits
            if (inBox(full))
                px = req.pixelSize, layout = std::move(full);
            else
                px = largest(inBox, req.pixelSize - 1, layout);
        }
    }
    laid.layout = std::move(layout);
    laid.px = px;
    return laid;
}

}  // namespace

// Size and line count of the label without drawing it, from the same layout that Render uses. The
// outline is not included. Without fonts, or with a pixel size of zero or less, the default result
// comes back.
TextMeasure Measure(const TextRequest& req) {
    TextMeasure m;
    if (!Available() || req.pixelSize <= 0) return m;
    Fonts().Trim();
    Laid laid = LayOutRequest(req);
    m.width = laid.layout.width, m.height = laid.layout.height;
    m.pixelSize = laid.px, m.lineCount = int(laid.layout.lines.size()), m.splitWords = laid.layout.splitWords;
    return m;
}

// Gives a box per cluster, in the coordinates of Render's fill. The byte ranges refer to the whole
// request text, newlines included, which is why the paragraph's start is added.
TextBoxes LayOutGlyphs(const TextRequest& req) {
    TextBoxes out;
    if (!Available() || req.pixelSize <= 0) return out;
    Laid laid = LayOutRequest(req);
    const Layout& layout = laid.layout;
    // Same minimum as in Render, so that aligned lines land on the same columns there and here.
    out.width = std::max(1, layout.width);
    out.height = std::max(1, layout.height);
    const Metrics& mt = layout.metrics;
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Line& line = layout.lines[li];
        const Paragraph& p = laid.paragraphs[line.paragraph];
        size_t base = laid.starts[line.paragraph];
        // 0 is left, 2 is right and any other value centres the line.
        int x = req.hAlign == 0 ? 0 : req.hAlign == 2 ? out.width - line.width : (out.width - line.width) / 2;
        int top = int(li) * mt.lineSkip;
        Measurer m{p, laid.px};
        for (const Run& r : p.runs) {
            size_t s = std::max(line.begin, r.begin), e = std::min(line.end, r.end);
            if (s >= e) continue;
            TTF_Font* f = m.Font(r);
            if (!f) continue;
            int left = 0;
            for (const Codepoint& c : p.cps) {
                if (c.begin < s || c.end > e) continue;
                int w = 0, h = 0;
                // Measures from the run's start to the end of this character and takes the
                // difference, so kerning and shaping are included. Prefix widths of 10 and 18 put
                // the second box at 10, with width 8.
                TTF_SizeUTF8(f, p.text.substr(s, c.end - s).c_str(), &w, &h);
                // A mark belongs to the letter before it: one box for the cluster.
                if (IsMark(c.cp) && !out.glyphs.empty() && out.glyphs.back().end == base + c.begin) {
                    GlyphBox& g = out.glyphs.back();
                    g.end = base + c.end;
                    // The cluster's box grows if the mark makes the text wider, and does not
                    // shrink if it makes it narrower.
                    g.width = std::max(g.width, x + w - g.x);
                } else {
                    out.glyphs.push_back({base + c.begin, base + c.end, x + left, top, std::max(0, w - left),
                                          mt.ascent + mt.descent});
                }
                // Shaping can make a longer prefix narrower; the left edge must not move back
                // then.
                left = std::max(left, w);
            }
            int w = 0, h = 0;
            TTF_SizeUTF8(f, p.text.substr(s, e - s).c_str(), &w, &h);
            x += w;
        }
    }
    return out;
}

// Draws the label as an alpha mask, with a second mask for the outline if asked. No colour is
// involved: the caller tints the masks. An empty fill tells the caller that nothing could be
// drawn, as happens without fonts.
TextImage Render(const TextRequest& req) {
    TextImage img;
    if (!Available() || req.pixelSize <= 0) return img;
    // Must stay ahead of the layout, because trimming closes fonts whose pointers are used from
    // there on.
    Fonts().Trim();
    Laid laid = LayOutRequest(req);
    const std::vector<Paragraph>& paragraphs = laid.paragraphs;
    const Layout& layout = laid.layout;
    int px = laid.px;

    img.pixelSize = px;
    img.lineCount = int(layout.lines.size());
    img.splitWords = layout.splitWords;
    img.width = std::max(1, layout.width);
    img.height = std::max(1, layout.height);
    img.fill.assign(size_t(img.width) * img.height, 0);
    for (auto& p : paragraphs) img.missingGlyphs += p.missing;

    const Metrics& mt = layout.metrics;
    // Row of the first line's baseline, by which a caller can place the text, as RenderText does
    // in sprite.cpp.
    img.baseline = mt.ascent;
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Line& line = layout.lines[li];
        const Paragraph& p = paragraphs[line.paragraph];
        img.lines.push_back(p.text.substr(line.begin, line.end - line.begin));
        int x = req.hAlign == 0 ? 0 : req.hAlign == 2 ? img.width - line.width : (img.width - line.width) / 2;
        int baseline = int(li) * mt.lineSkip + mt.ascent;
        Measurer m{p, px};
        for (const Run& r : p.runs) {
            size_t s = std::max(line.begin, r.begin), e = std::min(line.end, r.end);
            if (s >= e) continue;
            TTF_Font* f = m.Font(r);
            if (!f) continue;
            std::string piece = p.text.substr(s, e - s);
            int w = 0, h = 0;
            TTF_SizeUTF8(f, piece.c_str(), &w, &h);
            // White is arbitrary, as Blit reads only the alpha.
            if (SDL_Surface* surf = TTF_RenderUTF8_Blended(f, piece.c_str(), SDL_Color{255, 255, 255, 255})) {
                // Puts each face on the common baseline: if the tallest ascent is 30 and this
                // font's is 24, its surface starts 6 rows down on the first line.
                Blit(surf, img.fill, img.width, img.height, x, baseline - TTF_FontAscent(f));
                SDL_FreeSurface(surf);
            }
            // Advances by the measured width, not the surface's, so runs sit where LayOut counted
            // them.
            x += w;
            std::string name = FileName(r.face.family, r.face.bold);
            if (std::find(img.faces.begin(), img.faces.end(), name) == img.faces.end())
                img.faces.push_back(name);
        }
    }
    // The outline has its own, larger buffer; it lines up with the fill when drawn outlinePx
    // further left and up. Width and height keep describing the fill.
    if (req.outlinePx > 0) {
        img.outlinePx = req.outlinePx;
        img.outline = Dilate(img.fill, img.width, img.height, req.outlinePx);
    }
    return img;
}

}  // namespace TextEngine
