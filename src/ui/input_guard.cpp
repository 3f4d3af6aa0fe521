#include "ui/input_guard.h"

#include "platform/scene/time.h"
#include "ui/ui_builder.h"

InputGuard* InputGuard::Cover(GameObject& parent, float seconds) {
    RectTransform* rt = UiBuild::Stretched(parent, "inputGuard");
    auto* cover = rt->gameObject().AddComponent<Image>();
    cover->color = Color::Clear();
    auto* guard = rt->gameObject().AddComponent<InputGuard>();
    guard->_remaining = seconds;
    return guard;
}

// Real time: the cover must lift whatever the game's time scale.
void InputGuard::Update() {
    _remaining -= Time::unscaledDeltaTime();
    if (_remaining <= 0) ::Destroy(&gameObject());
}
