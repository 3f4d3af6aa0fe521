/*
 * Works out an image's size in pixels from its raw bytes. OfFile loads the whole file and lets the
 * PNG signature decide: matching bytes go to OfPng, which reads two integers at fixed offsets, and
 * all other content is tried as SVG text. OfSvg cuts out the root's start tag, looks up attributes
 * in it, and falls back from width and height to the viewBox and then to a fixed size. The string
 * views handed between the helpers point into the caller's buffer and own nothing.
 */
#include "platform/render/image_size.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace ImageSize {

namespace {

constexpr float DPI = 96;             // librsvg's, as the backend sets it
constexpr Vector2 NO_SIZE{100, 100};  // what librsvg's callers here take for a document without one
constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A length in user units (pixels); null for relative units (%, em, ex) and junk.
std::optional<float> Length(std::string_view v) {
    while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
    float n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Written as a negated test so that NaN, which from_chars can parse from text, is refused
    // along with zero and negative numbers.
    if (ec != std::errc() || !(n > 0)) return std::nullopt;
    // Whatever the number parser left over is the unit: "72pt" leaves "pt" and gives 72 * 96 / 72
    // = 96 pixels.
    std::string_view unit(end, size_t(v.data() + v.size() - end));
    if (unit.empty() || unit == "px") return n;
    if (unit == "in") return n * DPI;
    if (unit == "cm") return n * DPI / 2.54f;
    if (unit == "mm") return n * DPI / 25.4f;
    if (unit == "pt") return n * DPI / 72;
    if (unit == "pc") return n * DPI / 6;
    return std::nullopt;
}

// The viewBox's width and height ("min-x min-y width height", commas allowed).
std::optional<Vector2> ViewBox(std::string_view v) {
    float f[4];
    // Each pass drops separators before its number, so "0,0 24 48" and "0 0 24 48" both give 24 by
    // 48. Text after the fourth number is ignored.
    for (float& x : f) {
        while (!v.empty() && (IsSpace(v.front()) || v.front() == ',')) v.remove_prefix(1);
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
        if (ec != std::errc()) return std::nullopt;
        v.remove_prefix(size_t(end - v.data()));
    }
    if (!(f[2] > 0) || !(f[3] > 0)) return std::nullopt;
    return Vector2{f[2], f[3]};
}

// The first element's start tag, past the XML declaration, comments,
// processing instructions and the doctype; empty when there is none.
std::string_view RootTag(std::string_view s) {
    size_t at = 0;
    for (;;) {
        at = s.find('<', at);
        if (at == std::string_view::npos) return {};
        std::string_view rest = s.substr(at);
        size_t end;
        // Must be tested before the plain "<!" case, which a comment also matches: a '>' inside
        // the comment's text would otherwise end the skip too early.
        if (rest.starts_with("<!--"))
            end = s.find("-->", at + 4);
        else if (rest.starts_with("<?") || rest.starts_with("<!"))
            end = s.find('>', at + 2);
        else
            return rest.substr(0, rest.find('>'));
        if (end == std::string_view::npos) return {};
        at = end + 1;
    }
}

// The value of attribute `name` in a start tag (quotes taken off).
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    size_t i = tag.find_first_of(" \t\r\n");  // past the element's name
    while (i != std::string_view::npos && i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
        // The key is all the text up to the '=', compared whole, so a search for "width" does not
        // stop at "stroke-width".
        size_t eq = tag.find('=', i);
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = tag.substr(i, eq - i);
        while (!key.empty() && IsSpace(key.back())) key.remove_suffix(1);
        size_t q = eq + 1;
        while (q < tag.size() && IsSpace(tag[q])) ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return std::nullopt;
        // The closing quote must be the same character as the opening one, so a value in double
        // quotes may hold an apostrophe.
        size_t close = tag.find(tag[q], q + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (key == name) return tag.substr(q + 1, close - q - 1);
        // Resuming after the closing quote keeps text inside a value from being taken for an
        // attribute name.
        i = close + 1;
    }
    return std::nullopt;
}

// The caller must ensure that at + 4 bytes exist. Going through uint8_t stops bytes of 0x80 and
// above from being sign-extended where char is signed; the bytes 00 00 01 00 give 256.
uint32_t BigEndian32(std::string_view b, size_t at) {
    auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

}  // namespace

std::optional<Vector2> OfSvg(std::string_view svg, std::string& error) {
    std::string_view tag = RootTag(svg);
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    if (name != "<svg" && !name.ends_with(":svg")) {
        error = "no <svg> root";
        return std::nullopt;
    }
    std::optional<std::string_view> w = Attribute(tag, "width"), h = Attribute(tag, "height");
    std::optional<float> lw = w ? Length(*w) : std::nullopt, lh = h ? Length(*h) : std::nullopt;
    // Both lengths are needed. With width="100%" and height="50" the width is null, so the 50 is
    // dropped too and the viewBox supplies both sides.
    if (lw && lh) return Vector2{*lw, *lh};
    if (std::optional<std::string_view> box = Attribute(tag, "viewBox"))
        if (std::optional<Vector2> size = ViewBox(*box)) return size;
    return NO_SIZE;
}

std::optional<Vector2> OfPng(std::string_view bytes, std::string& error) {
    // The signature, then the IHDR chunk: length, type, width, height.
    if (bytes.size() < 24 || !bytes.starts_with(PNG_SIGNATURE) || bytes.substr(12, 4) != "IHDR") {
        error = "not a PNG file";
        return std::nullopt;
    }
    uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    // PNG limits a side to 2^31 - 1, so larger values are refused like zero.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        error = "a PNG header without a size";
        return std::nullopt;
    }
    return Vector2{float(w), float(h)};
}

std::optional<Vector2> OfFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "file not found";
        return std::nullopt;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string_view(bytes).starts_with(PNG_SIGNATURE)) return OfPng(bytes, error);
    return OfSvg(bytes, error);
}

}  // namespace ImageSize
