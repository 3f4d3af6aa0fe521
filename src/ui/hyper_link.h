#pragma once
// Opens the link under the pointer in a text label. The label's text marks
// its links (<link="address">words</link>); the link under a point is found
// from where the label's layout put those words, so a translated or re-wrapped
// text still finds them.

#include <optional>
#include <string>

#include "platform/ui/ui.h"

class HyperLink : public Component, public PointerClickHandler {
public:
    void OnPointerClick(const PointerEventData&) override;
    // The address of the link whose glyphs lie under a screen point, if any.
    std::optional<std::string> FindLink(Vector2 screen) const;
};
