#include "ui/hyper_link.h"

#include "platform/render/render.h"

std::optional<std::string> HyperLink::FindLink(Vector2 screen) const {
    const Text* label = GetComponent<Text>();
    if (!label) return std::nullopt;
    LinkedText marked = ParseTextLinks(label->text);
    if (marked.links.empty()) return std::nullopt;
    // Overlay canvases draw in screen pixels: the label's own transform takes
    // the point into its local units.
    Vector2 local = transform().InverseTransformPoint(Vector3(screen)).xy();
    for (const Text::Glyph& glyph : label->LaidOutGlyphs()) {
        if (!glyph.rect.Contains(local)) continue;
        for (const TextLink& link : marked.links)
            if (glyph.begin >= link.begin && glyph.begin < link.end) return link.id;
        return std::nullopt;
    }
    return std::nullopt;
}

// The event's position is where the platform put the pointer (the touch, or the mouse).
void HyperLink::OnPointerClick(const PointerEventData& event) {
    if (!isActiveAndEnabled()) return;
    if (auto id = FindLink(event.position)) Application::OpenURL(*id);
}
