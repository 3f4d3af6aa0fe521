/*
 * Connects the settings panel and the buttons around it to the rest of the game. OnCreate() picks
 * up the CommonSetting on the same object, InitDialog() starts it, and closing reads it back into
 * a SettingInfo that goes to the shared data and to the save. The other buttons open dialogs, web
 * pages or the store review; those that need the network pass through CheckNetwork() first.
 */
#include "menu/setting_dialog_mng.h"

#include "ads/store_review_mng.h"
#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "online/check_utility.h"
#include "platform/render/render.h"
#include "ui/dialog_mng.h"

void SettingDialogMng::OnCreate() {
    _commonSetting = Ref<CommonSetting>(GetComponent<CommonSetting>());
}

void SettingDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    SetButtonEvent();
    // Null when the object had no CommonSetting at OnCreate(). The buttons still work then, and
    // SaveData() writes nothing.
    if (CommonSetting* panel = _commonSetting.get()) panel->Init();
}

void SettingDialogMng::SetButtonEvent() {
    HookUpButton(closeCustomButton.get(), &SettingDialogMng::OnClickCloseButton);
    SetParentBackGroundCloseCallBack();
    HookUpButton(languageCustomButton.get(), &SettingDialogMng::OnClickLanguageDialog);
    HookUpButton(privacyCustomButton.get(), &SettingDialogMng::OnClickPrivacyButton);
    HookUpButton(termsOfServiceCustomButton.get(), &SettingDialogMng::OnClickTermsOfServiceButton);
    HookUpButton(defectReportCustomButton.get(), &SettingDialogMng::OnClickDefectReportButton);
    // Players expect these two to work wherever they are shown.
    HookUpButton(reviewCustomButton.get(), &SettingDialogMng::OnClickReviewButton);
    HookUpButton(helpCustomButton.get(), &SettingDialogMng::OnClickHelpButton);
}

void SettingDialogMng::OnClickCloseButton() {
    // Keeps a second click during the close animation from saving and closing again.
    if (IsClosing() || IsClosed()) return;
    SaveData();
    OnClose(canvasGroup.get());
}

void SettingDialogMng::SaveData() {
    CommonSetting* panel = _commonSetting.get();
    if (!panel) return;
    SettingInfo info = panel->CreateSettingInfo();
    // The shared copy and the saved one get the same info, and the save goes ahead even without a
    // CommonDataMng.
    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->SetSettingInfo(info);
    SaveMng::SaveClass(Consts::SAVE_SETTING_INFO, info);
}

// Nothing is put between host and path, so the path must bring its own leading slash and the host
// must carry no scheme.
std::string SettingDialogMng::WebSiteUrl(std::string_view path) const {
    return "https://" + webSiteHost + std::string(path);
}

void SettingDialogMng::OnClickLanguageDialog() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Language);
}

void SettingDialogMng::OnClickPrivacyButton() {
    if (CheckNetwork()) Application::OpenURL(WebSiteUrl(Consts::PRIVACY_POLICY_WEB_SITE_URL));
}

void SettingDialogMng::OnClickTermsOfServiceButton() {
    if (CheckNetwork()) Application::OpenURL(WebSiteUrl(Consts::TERMS_OF_SERVICE_WEB_SITE_URL));
}

void SettingDialogMng::OnClickDefectReportButton() {
    if (!CheckNetwork()) return;
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::DefectReport);
}

void SettingDialogMng::OnClickReviewButton() {
    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->notAppOpendTarget.isExecutedReview = true;
    if (StoreReviewMng* review = StoreReviewMng::Instance.get()) review->RequestReview();
}

void SettingDialogMng::OnClickHelpButton() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Help);
}

// On false the message dialog has already been asked for, so a caller only has to return.
bool SettingDialogMng::CheckNetwork() {
    if (CheckUtility::CheckNetworkConnect()) return true;
    if (DialogMng* dialogs = DialogMng::Instance.get())
        dialogs->GoTo(Consts::DialogType::Message, std::string(Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK));
    return false;
}
