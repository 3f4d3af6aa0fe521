#pragma once
// A single-line text field. A click focuses it; while focused it takes the
// text typed each frame (Input::inputString, "\b" deletes the last
// character), shows the IME composition in progress after the text, and
// ends the edit on Input::textEditEnded or a press elsewhere.
//
// onValueChanged fires whenever the text changes (typing or SetText);
// onEndEdit once per edit, with the final text. `characterLimit` counts
// Unicode code points; input past it is cut at a code point boundary.

#include <string>

#include "platform/ui/ui_controls.h"

class InputField : public Component, public PointerClickHandler {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while the text and composition are empty
    int characterLimit = 0;    // 0: none
    bool interactable = true;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return _text; }
    void SetText(const std::string& utf8);
    void SetTextWithoutNotify(const std::string& utf8);

    bool isFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnCreate() override { UpdateLabel(); }
    void OnDisable() override;
    void OnPointerClick(const PointerEventData&) override;
    void Update() override;

    // Code points of a UTF-8 text, and the text cut to at most `limit` of them.
    static size_t CodePointCount(const std::string& utf8);
    static std::string Truncate(const std::string& utf8, size_t limit);

private:
    void Set(const std::string& utf8, bool notify);
    void UpdateLabel();
    std::string _text;
    std::string _composition;
    bool _focused = false;
    int64_t _focusFrame = -1;
};
