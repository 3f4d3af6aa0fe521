#pragma once
// The settings dialog: the sound and vibration panel, saved on every close,
// and the ways out of the game's own settings (language, help, review, the
// web pages and the defect report), the network ones checked first.

#include <string>
#include <string_view>

#include "audio/common_setting.h"
#include "ui/abstract_dialog.h"

class SettingDialogMng : public AbstractDialog {
public:
    static constexpr std::string_view DEFAULT_WEB_SITE_HOST = "orchard.example.com";

    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<CustomButton> languageCustomButton;
    Ref<CustomButton> privacyCustomButton;
    Ref<CustomButton> termsOfServiceCustomButton;
    Ref<CustomButton> defectReportCustomButton;
    Ref<CustomButton> reviewCustomButton;
    Ref<CustomButton> helpCustomButton;
    // Scene value: the publisher's web site, where the two pages live.
    std::string webSiteHost{DEFAULT_WEB_SITE_HOST};

    // Takes the panel on the same object: add it after the CommonSetting.
    void OnCreate() override;
    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    void SaveData();
    void Event(DialogResult) {}

    // "https://" + host + path.
    std::string WebSiteUrl(std::string_view path) const;

protected:
    void OnClickCloseButton() override;

private:
    void SetButtonEvent();
    void OnClickLanguageDialog();
    void OnClickPrivacyButton();
    void OnClickTermsOfServiceButton();
    void OnClickDefectReportButton();
    void OnClickReviewButton();
    void OnClickHelpButton();
    bool CheckNetwork();

    Ref<CommonSetting> _commonSetting;
};
