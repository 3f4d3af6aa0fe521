#pragma once
// Opens the link under the pointer in a text label. A link is a region of the
// label's rectangle (normalised, origin bottom left) with an address, as the
// label's layout places the linked words.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

class HyperLink : public Component, public PointerClickHandler {
public:
    struct Link {
        std::string id;  // the address opened
        Rect region;     // within the label's rectangle, 0..1
    };
    std::vector<Link> links;

    void OnPointerClick(const PointerEventData&) override;
    // The link at a screen point, if any.
    std::optional<std::string> FindLink(Vector2 screen) const;
};
