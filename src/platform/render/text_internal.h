#pragma once
// Text shaping and rasterising for labels (src/platform only). Fonts are
// Debian's Noto faces, one per script, chosen per character: the locale's
// face first, then Noto Sans, Noto Sans Thai and Noto Sans CJK.

#include <cstdint>
#include <string>
#include <vector>

struct TextRequest {
    std::string text;    // UTF-8; "\n" breaks lines
    std::string locale;  // "ja", "th", "zh-Hant", ... (empty: Latin first)
    bool bold = false;
    int pixelSize = 48;
    int outlinePx = 0;
    int boxWidth = 0, boxHeight = 0;  // pixels; 0: unbounded
    bool wrap = true;
    bool shrinkToFit = true;   // down to half the size when the text overflows the box
    int hAlign = 1;            // 0 left, 1 centre, 2 right (lines within the block)
    bool shapeScripts = true;  // false shapes every run as Latin (lets tests see the difference)

    std::string CacheKey() const;
};

struct TextImage {
    int width = 0, height = 0;  // the laid-out block, pixels
    std::vector<uint8_t> fill;  // alpha, width x height, row 0 on top
    int outlinePx = 0;
    std::vector<uint8_t> outline;  // alpha, (width + 2 outlinePx) x (height + 2 outlinePx)
    int pixelSize = 0;             // after shrinking
    int baseline = 0;              // of the first line, pixels from the top
    int lineCount = 0;
    std::vector<std::string> lines;  // the text of each line, as laid out
    int splitWords = 0;              // lines that had to cut a word (only when nothing smaller fits)
    int missingGlyphs = 0;           // characters no font provides
    std::vector<std::string> faces;  // faces used, e.g. "NotoSansThai-Regular.ttf"
};

// The size of the laid-out block, without drawing it.
struct TextMeasure {
    int width = 0, height = 0;  // pixels
    int pixelSize = 0;          // after shrinking
    int lineCount = 0;
    int splitWords = 0;
};

// Where one character (with its marks) of a laid-out text lies.
struct GlyphBox {
    size_t begin, end;        // byte range in the request's text
    int x, y, width, height;  // pixels in the block Render draws, row 0 on top
};
struct TextBoxes {
    int width = 0, height = 0;  // the laid-out block, as TextImage
    std::vector<GlyphBox> glyphs;
};

namespace TextEngine {

// False when no font file was found (labels then draw nothing; logged once).
bool Available();
TextImage Render(const TextRequest& request);
TextMeasure Measure(const TextRequest& request);
// The same layout as Render (lines, shrinking, alignment) without drawing:
// a box per character; spaces at the ends of wrapped lines have none.
TextBoxes LayOutGlyphs(const TextRequest& request);
// The face names a locale's labels start with (for logs and tests).
std::string PrimaryFace(const std::string& locale, bool bold);
// Characters of `text` that the locale's own faces (its script's face and
// Noto Sans, which gives Thai its digits and punctuation) lack in regular or
// bold: a label of that locale would draw them from a foreign face or not at all.
std::vector<char32_t> Uncovered(const std::string& text, const std::string& locale);

}  // namespace TextEngine
