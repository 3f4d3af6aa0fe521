/*
 * Keeps three things in step when a language is picked: the mark on its button, the locale of the
 * labels and the stored code. Setup marks the button whose code equals the current language, then
 * gives the buttons their click handlers. A click goes through SetSelectedLocale, which moves the
 * mark, switches the locale and saves. beforeChangeButton links one choice to the next, as it
 * tells which button to release.
 */
#include "menu/language_dialog_mng.h"

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "menu/localize_mng.h"
#include "menu/menu_display_mng.h"

namespace {
// The true argument takes in inactive children as well; a mark that is hidden now could not be
// found and shown again without it.
void SetCheckImages(GameObject* button, bool active) {
    for (Image* image : button->GetComponentsInChildren<Image>(true))
        if (image->gameObject().name == LanguageDialogMng::CHECK_MARK_NAME)
            image->gameObject().SetActive(active);
}
}  // namespace

// The entries point at this dialog's own fields, so use the table only while the dialog lives. The
// Refs are read through those pointers at the time of use.
std::array<LanguageDialogMng::LanguageButton, 20> LanguageDialogMng::Buttons() {
    return {{{&buttonEnglish, Consts::LANGUAGE_ENGLISH, "buttonEnglish"},
             {&buttonRussian, Consts::LANGUAGE_RUSSIAN, "buttonRussian"},
             {&buttonChinese_simplified, Consts::LANGUAGE_CHINESE_SIMPLIFIED, "buttonChinese_simplified"},
             {&buttonChinese_traditional, Consts::LANGUAGE_CHINESE_TRADITIONAL, "buttonChinese_traditional"},
             {&buttonPortuguese, Consts::LANGUAGE_PORTUGUESE, "buttonPortuguese"},
             {&buttonSpanish, Consts::LANGUAGE_SPANISH, "buttonSpanish"},
             {&buttonGerman, Consts::LANGUAGE_GERMAN, "buttonGerman"},
             {&buttonFrench, Consts::LANGUAGE_FRENCH, "buttonFrench"},
             {&buttonItalian, Consts::LANGUAGE_ITALIAN, "buttonItalian"},
             {&buttonPolish, Consts::LANGUAGE_POLISH, "buttonPolish"},
             {&buttonThai, Consts::LANGUAGE_THAI, "buttonThai"},
             {&buttonVietnamese, Consts::LANGUAGE_VIETNAMESE, "buttonVietnamese"},
             {&buttonIndonesian, Consts::LANGUAGE_INDONESIAN, "buttonIndonesian"},
             {&buttonJapanese, Consts::LANGUAGE_JAPANESE, "buttonJapanese"},
             {&buttonKorean, Consts::LANGUAGE_KOREAN, "buttonKorean"},
             {&buttonSwedish, Consts::LANGUAGE_SWEDISH, "buttonSwedish"},
             {&buttonNorwegian, Consts::LANGUAGE_NORWEGIAN, "buttonNorwegian"},
             {&buttonFinnish, Consts::LANGUAGE_FINNISH, "buttonFinnish"},
             {&buttonDutch, Consts::LANGUAGE_DUTCH, "buttonDutch"},
             {&buttonTurkish, Consts::LANGUAGE_TURKISH, "buttonTurkish"}}};
}

void LanguageDialogMng::InitDialog() {
    SetSelectedButton();
    FixDialog = [this](DialogResult r) { Event(r); };
    SetButtonEvent();
}

// If no code matches, beforeChangeButton stays empty and the first choice has nothing to release.
void LanguageDialogMng::SetSelectedButton() {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data) return;
    for (const LanguageButton& b : Buttons())
        if (data->Language() == b.code)
            if (GameObject* button = b.field->get()) SetCheckMark(button);
}

void LanguageDialogMng::SetButtonEvent() {
    HookUpButton(closeCustomButton.get(), &LanguageDialogMng::OnClickCloseButton);
    SetParentBackGroundCloseCallBack();
    for (const LanguageButton& entry : Buttons()) {
        GameObject* button = entry.field->get();
        CustomButton* custom = button ? button->GetComponent<CustomButton>() : nullptr;
        if (!custom) continue;
        // The handler outlives the table entry, so it takes its own copy of the code. Clicks that
        // arrive while the dialog is closing are dropped.
        custom->onPointerClickCallback = [self = Ref<LanguageDialogMng>(this), ref = Ref<GameObject>(button),
                                          lang = std::string(entry.code)] {
            LanguageDialogMng* dialog = self.get();
            GameObject* b = ref.get();
            if (dialog && b && !dialog->IsClosing() && !dialog->IsClosed())
                dialog->SetSelectedLocale(b, lang);
        };
    }
}

// Release must come before marking, because SetCheckMark overwrites beforeChangeButton. With
// English marked and French chosen, English is enabled and unmarked first, then French is marked
// and remembered.
void LanguageDialogMng::SetSelectedLocale(GameObject* afterChangeButton, const std::string& lang) {
    if (GameObject* before = beforeChangeButton.get()) ReleaseCheckMark(before);
    SetCheckMark(afterChangeButton);
    LocalizeMng::SwitchLanguage(lang);
    SaveData(lang);
}

void LanguageDialogMng::SetCheckMark(GameObject* button) {
    if (auto* custom = button->GetComponent<CustomButton>()) custom->SetEnabled(false);
    SetCheckImages(button, true);
    beforeChangeButton = Ref<GameObject>(button);
}

// Leaves beforeChangeButton alone; the SetCheckMark call that follows replaces it.
void LanguageDialogMng::ReleaseCheckMark(GameObject* button) {
    if (auto* custom = button->GetComponent<CustomButton>()) custom->SetEnabled(true);
    SetCheckImages(button, false);
}

void LanguageDialogMng::SaveData(const std::string& lang) {
    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->SetLanguage(lang);
    SaveMng::Save(Consts::SAVE_LANGUAGE, lang);
}

void LanguageDialogMng::OnClickCloseButton() {
    // A second press during the closing animation would otherwise refresh the home screen and
    // start closing again.
    if (IsClosing() || IsClosed()) return;
    if (MenuDisplayMng* menu = MenuDisplayMng::Instance.get()) menu->InitHomeDisplayUpdate();
    OnClose(canvasGroup.get());
}
