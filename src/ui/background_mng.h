#pragma once
// The dimmed overlay under each dialog: a click plays the click sound and,
// when the dialog has hooked itself up, asks the dialog to close.

#include <functional>

#include "platform/ui/ui.h"

class BackGroundMng : public Component, public PointerClickHandler {
public:
    std::function<void()> onClickCallback;

    void OnPointerClick(const PointerEventData&) override;
};
