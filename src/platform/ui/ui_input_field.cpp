/*
 * While the field is focused, Update applies the frame's typed bytes, refreshes the composition
 * and then decides whether the edit ends. Typing and code both change the text through Set, which
 * applies the limit and skips unchanged text. The ways an edit ends here, including disabling the
 * field, meet in DeactivateInputField. Text is held as UTF-8 bytes, so deleting and cutting work
 * on whole code points.
 */
#include "platform/ui/ui_input_field.h"

#include "platform/scene/input.h"
#include "platform/scene/time.h"

namespace {
// Bytes of the form 10xxxxxx continue a code point, so counting the other bytes counts code
// points.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// For the three bytes E3 81 82 the loop drops 82 and 81, and the last pop drops the lead byte E3.
// Empty text stays empty.
void PopCodePoint(std::string& s) {
    while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}
}  // namespace

size_t InputField::CodePointCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::string InputField::Truncate(const std::string& utf8, size_t limit) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(utf8[i]))) continue;
        // The cut falls where the first code point past the limit starts, so text of exactly
        // `limit` code points comes back whole.
        if (n == limit) return utf8.substr(0, i);
        ++n;
    }
    return utf8;
}

void InputField::SetText(const std::string& utf8) {
    Set(utf8, true);
}
void InputField::SetTextWithoutNotify(const std::string& utf8) {
    Set(utf8, false);
}

void InputField::Set(const std::string& utf8, bool notify) {
    std::string next = characterLimit > 0 ? Truncate(utf8, size_t(characterLimit)) : utf8;
    // Compared after the cut, so typing into a full field raises no event.
    if (next == _text) return;
    _text = std::move(next);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(_text);
}

void InputField::UpdateLabel() {
    // The composition is display only: it is not part of _text, and neither the limit nor
    // onValueChanged sees it.
    if (Text* label = textComponent.get()) label->text = _text + _composition;
    if (Graphic* p = placeholder.get()) p->SetEnabled(_text.empty() && _composition.empty());
}

void InputField::ActivateInputField() {
    if (_focused || !interactable) return;
    _focused = true;
    _focusFrame = Time::frameCount();
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // Cleared before onEndEdit, so a listener that disables or deactivates the field does not end
    // the edit a second time.
    _focused = false;
    _composition.clear();
    UpdateLabel();
    onEndEdit.Invoke(_text);
}

void InputField::OnDisable() {
    DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEventData&) {
    if (isActiveAndEnabled()) ActivateInputField();
}

void InputField::Update() {
    if (!_focused) return;
    const std::string& typed = Input::inputString();
    if (!typed.empty()) {
        // The frame's input is worked out on a copy and set once, giving at most one change event
        // from here: "ab\bc" typed into an empty field arrives as "ac".
        std::string next = _text;
        for (size_t i = 0; i < typed.size(); ++i) {
            char c = typed[i];
            if (c == '\b')
                PopCodePoint(next);
            else if (c == '\n' || c == '\r')
                continue;  // single line
            else
                next.push_back(c);
        }
        SetText(next);
    }
    std::string composition = Input::compositionString();
    if (composition != _composition) {
        _composition = std::move(composition);
        UpdateLabel();
    }
    // Checked after the typed text is taken, so characters arriving in the same frame are part of
    // what onEndEdit reports.
    if (Input::textEditEnded()) {
        DeactivateInputField();
        return;
    }
    // A press elsewhere ends the edit (the press that focused it does not).
    if (Time::frameCount() != _focusFrame && Input::touchCount() > 0 &&
        Input::GetTouch(0).phase == TouchPhase::Began) {
        RectTransform* rt = GetComponent<RectTransform>();
        if (rt && !rt->ScreenRect().Contains(Input::GetTouch(0).position)) DeactivateInputField();
    }
}
