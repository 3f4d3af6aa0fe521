#pragma once
// The language dialog: twenty buttons, each labelled in its own language;
// the current one is marked and cannot be pressed. A choice switches every
// label at once and is saved; closing refreshes the home screen.

#include <array>
#include <string>
#include <string_view>

#include "core/consts.h"
#include "ui/abstract_dialog.h"

class LanguageDialogMng : public AbstractDialog {
public:
    static constexpr std::string_view CHECK_MARK_NAME = "Image_Check";

    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<GameObject> buttonEnglish, buttonRussian, buttonChinese_simplified, buttonChinese_traditional,
        buttonPortuguese, buttonSpanish, buttonGerman, buttonFrench, buttonItalian, buttonPolish, buttonThai,
        buttonVietnamese, buttonIndonesian, buttonJapanese, buttonKorean, buttonSwedish, buttonNorwegian,
        buttonFinnish, buttonDutch, buttonTurkish;
    Ref<GameObject> beforeChangeButton;  // the button marked now; empty until one is

    struct LanguageButton {
        Ref<GameObject>* field;
        std::string_view code;
        std::string_view name;  // the field's name, also its object's
    };
    // Every button field with its language code, in the order of the buttons.
    std::array<LanguageButton, 20> Buttons();

    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    void Event(DialogResult) {}

protected:
    void OnClickCloseButton() override;

private:
    void SetSelectedButton();
    void SetButtonEvent();
    void SetSelectedLocale(GameObject* afterChangeButton, const std::string& lang);
    void SetCheckMark(GameObject* button);
    void ReleaseCheckMark(GameObject* button);
    void SaveData(const std::string& lang);
};
