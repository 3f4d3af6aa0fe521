// Measuring a label needs the fonts: it is built with the drawing (the
// label text engine), not with the SDL-free model of the UI.

#include <algorithm>
#include <cmath>

#include "platform/render/text_internal.h"
#include "platform/ui/ui.h"

float Text::PreferredHeight(float width) const {
    float scale = rootScale();
    TextRequest req;
    req.text = text.find("<link=") == std::string::npos ? text : ParseTextLinks(text).shown;
    req.locale = locale.empty() ? defaultLocale() : locale;
    req.bold = bold;
    req.pixelSize = std::max(1, int(std::lround(fontSize * scale)));
    req.boxWidth = std::max(0, int(std::lround(width * scale)));
    req.wrap = wrap;
    req.shrinkToFit = false;
    return text.empty() ? 0 : TextEngine::Measure(req).height / scale;
}

std::vector<char32_t> Text::UncoveredCharacters(const std::string& text, const std::string& locale) {
    return TextEngine::Uncovered(text, locale);
}
