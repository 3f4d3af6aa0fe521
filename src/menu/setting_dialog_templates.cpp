/*
 * Builds the settings and language dialogs in code, as templates whose lambdas fill an empty root
 * object. Each one adds the dialog component, then the panel, then the controls, and stores
 * references to them in the component's fields, which the dialog later uses to hook up its
 * buttons. The helpers at the top make one control each and return it for that purpose. Positions
 * count from the panel's centre with y upwards, so a layout starts near H / 2 and works down.
 */
#include "menu/setting_dialog_templates.h"

#include <string>

#include "audio/common_setting.h"
#include "menu/language_dialog_mng.h"
#include "menu/setting_dialog_mng.h"
#include "platform/ui/localization.h"
#include "ui/dialog_parts.h"
#include "ui/toggle_info.h"

namespace {
using namespace UiTheme;
using DialogParts::PanelWithGroup;
using DialogParts::Root;
using DialogParts::Title;

// A pill switch: grey track, green fill while on, "On"/"Off" on top.
Toggle* Switch(GameObject& parent, const char* name, Vector2 pos) {
    constexpr Vector2 SIZE{220, 100};
    RectTransform* rt = UiBuild::Rect(parent, name, SIZE, pos);
    GameObject& o = rt->gameObject();
    auto* track = o.AddComponent<Image>();
    track->color = GREY;
    // Half the height, 100 / 2 = 50, rounds each end into a half circle. The fill uses the same
    // radius so that it covers the track exactly.
    track->cornerRadius = SIZE.y / 2;
    RectTransform* fillRt = UiBuild::Stretched(o, "Checkmark");
    auto* fill = fillRt->gameObject().AddComponent<Image>();
    fill->color = GREEN;
    fill->cornerRadius = SIZE.y / 2;
    // The fill lies over the whole track and must not catch the clicks meant for the switch.
    fill->raycastTarget = false;
    Text* label = UiBuild::Label(o, "Label", Consts::LOCALIZE_KEY_ON, SIZE, {}, 46, Color::White());
    label->bold = true;
    auto* toggle = o.AddComponent<Toggle>();
    toggle->graphic = Ref<Graphic>(fill);
    // Gives a starting state without telling listeners.
    toggle->SetIsOnWithoutNotify(true);
    auto* onOff = o.AddComponent<ToggleOnOffTextChange>();
    onOff->toggle = Ref<Toggle>(toggle);
    onOff->text = Ref<Text>(label);
    onOff->OnCreate();  // its references are set only now
    return toggle;
}

// A volume slider: track, green fill from the left, round handle.
Slider* VolumeSlider(GameObject& parent, const char* name, Vector2 pos) {
    constexpr Vector2 SIZE{700, 70};
    RectTransform* rt = UiBuild::Rect(parent, name, SIZE, pos);
    GameObject& o = rt->gameObject();
    auto* track = o.AddComponent<Image>();
    track->color = Color::Hex(0xE8DCCB);
    track->cornerRadius = 20;
    // Both x anchors are 0 and the size is zero, so the fill has no width until the slider sets
    // it. The y anchors keep it to the middle half of the track, 35 of 70 units.
    RectTransform* fillRt = UiBuild::Rect(o, "Fill", {0, 0});
    fillRt->anchorMin = {0, 0.25f};
    fillRt->anchorMax = {0, 0.75f};
    auto* fill = fillRt->gameObject().AddComponent<Image>();
    fill->color = GREEN;
    fill->cornerRadius = 12;
    fill->raycastTarget = false;
    RectTransform* handleRt = UiBuild::Rect(o, "Handle", {80, 80});
    // Starts at the left end, centred on the track. At 80 units against the track's 70 it stands
    // out by 5 above and below, and the radius of 40 makes it round.
    handleRt->anchorMin = handleRt->anchorMax = {0, 0.5f};
    auto* handle = handleRt->gameObject().AddComponent<Image>();
    handle->color = Color::White();
    handle->cornerRadius = 40;
    handle->outlineColor = INK_SOFT;
    handle->outlineWidth = 5;
    handle->raycastTarget = false;
    auto* slider = o.AddComponent<Slider>();
    slider->fillRect = Ref<RectTransform>(fillRt);
    slider->handleRect = Ref<RectTransform>(handleRt);
    // Has to follow the two assignments above, because the slider was added without its rects.
    slider->UpdateVisuals();
    return slider;
}

// The position is the centre of a box 480 wide, so a caller passes L + 240 to make the text start
// at L.
Text* RowLabel(GameObject& panel, const char* name, const char* key, Vector2 pos) {
    Text* t = UiBuild::Label(panel, name, key, {480, 100}, pos, BODY_SIZE + 4, INK);
    t->alignment = TextAnchor::MiddleLeft;
    t->bold = true;
    return t;
}

// At x = -205 and 205 the width of 390 leaves a gap of 20 between the two buttons of a row, and 60
// to each side of a panel 920 wide.
Ref<CustomButton> SmallButton(GameObject& panel, const char* name, const char* key, Color color,
                              Vector2 pos) {
    CustomButton* b = UiBuild::Button(panel, name, key, color, {390, 120}, pos);
    if (GameObject* t = b->gameObject().FindChild("Text")) t->GetComponent<Text>()->fontSize = 44;
    return Ref<CustomButton>(b);
}

}  // namespace

TemplateRef MakeSettingDialogTemplate(const std::string& webSiteHost) {
    // The host is captured by value, since the lambda can run long after the caller's string is
    // gone.
    return std::make_shared<Template>("SettingDialogMng", [webSiteHost](GameObject& root) {
        Root(root);
        constexpr float W = 920, H = 1520, L = -W / 2 + 70;
        auto* panelSetting = root.AddComponent<CommonSetting>();
        auto* dialog = root.AddComponent<SettingDialogMng>();  // takes the panel when added
        // An empty host keeps the dialog's default.
        if (!webSiteHost.empty()) dialog->webSiteHost = webSiteHost;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        Title(panel, "Settings", H);
        dialog->closeCustomButton = Ref<CustomButton>(DialogParts::CornerCloseButton(panel, {W, H}));

        // Sound and vibration.
        float y = H / 2 - 280;
        // The first row is at y = 760 - 280 = 480 with its slider 120 lower, at 360. The switch is
        // centred at x = 290 and ends at 400, 60 short of the panel's edge.
        RowLabel(panel, "textMusic", "Music", {L + 240, y});
        panelSetting->toggleBgm = Ref<Toggle>(Switch(panel, "toggleBgm", {W / 2 - 170, y}));
        panelSetting->bgmSlider = Ref<Slider>(VolumeSlider(panel, "bgmSlider", {0, y - 120}));
        // One section takes 300: the label row, the slider below it and the space to the next
        // label. The rows fall at 480, 180 and -120.
        y -= 300;
        RowLabel(panel, "textSoundEffects", "SoundEffects", {L + 240, y});
        panelSetting->toggleSe = Ref<Toggle>(Switch(panel, "toggleSe", {W / 2 - 170, y}));
        panelSetting->seSlider = Ref<Slider>(VolumeSlider(panel, "seSlider", {0, y - 120}));
        y -= 300;
        RowLabel(panel, "textVibration", "Vibration", {L + 240, y});
        panelSetting->toggleVibration = Ref<Toggle>(Switch(panel, "toggleVibration", {W / 2 - 170, y}));

        // The ways out, two to a row.
        y -= 200;
        // Vibration has no slider, so a step of 200 was enough. The button rows fall at -320, -470
        // and -620; the last ends at -680, 80 above the panel's bottom edge.
        dialog->languageCustomButton =
            SmallButton(panel, "languageCustomButton", "Language", BLUE, {-205, y});
        dialog->helpCustomButton = SmallButton(panel, "helpCustomButton", "Help", ORANGE, {205, y});
        y -= 150;
        dialog->reviewCustomButton = SmallButton(panel, "reviewCustomButton", "Review", GREEN, {-205, y});
        dialog->defectReportCustomButton =
            SmallButton(panel, "defectReportCustomButton", "DefectReport", RED, {205, y});
        y -= 150;
        dialog->privacyCustomButton =
            SmallButton(panel, "privacyCustomButton", "PrivacyPolicy", GREY, {-205, y});
        dialog->termsOfServiceCustomButton =
            SmallButton(panel, "termsOfServiceCustomButton", "TermsOfService", GREY, {205, y});
    });
}

TemplateRef MakeLanguageDialogTemplate() {
    return std::make_shared<Template>("LanguageDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<LanguageDialogMng>();
        constexpr float W = 960, H = 1760;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        Title(panel, "Language", H);
        dialog->closeCustomButton = Ref<CustomButton>(DialogParts::CornerCloseButton(panel, {W, H}));
        // Two columns of ten, in the order of the fields.
        int i = 0;
        // Each entry carries the object name, the language code and a pointer to the field that
        // receives the finished button.
        for (const LanguageDialogMng::LanguageButton& entry : dialog->Buttons()) {
            // Even entries go left and odd ones right, and the whole-number i / 2 gives the row:
            // entry 3 is in row 1, at x = 215 and y = 880 - 300 - 145 = 435.
            float x = i % 2 == 0 ? -215 : 215, y = H / 2 - 300 - float(i / 2) * 145;
            std::string code(entry.code);
            CustomButton* b = UiBuild::Button(panel, entry.name, "LanguageName", BLUE, {400, 120}, {x, y});
            GameObject& o = b->gameObject();
            if (GameObject* t = o.FindChild("Text")) {
                t->GetComponent<Text>()->fontSize = 48;
                auto* label = t->GetComponent<LocalizeStringEvent>();
                // All buttons share the key "LanguageName". The fixed locale makes each show its
                // own language's name whatever language is selected, and must be set before the
                // refresh that reads it.
                label->fixedLocale = code;
                label->RefreshString();
                auto* font = t->AddComponent<LocalizedFontEvent>();
                // The font is tied to the same locale, as the current language's font may lack the
                // characters of this name.
                font->fixedLocale = code;
                font->Apply();
                // Room on the left for the tick, so it never covers the name's start.
                t->GetComponent<RectTransform>()->Stretch(84, 8, 20, 8);
            }
            // The tick spans x = -188 to -124 on a button whose left edge is -200. The text starts
            // at -200 + 84 = -116, which leaves 8 between them.
            RectTransform* check = UiBuild::Rect(o, LanguageDialogMng::CHECK_MARK_NAME, {64, 64}, {-156, 0});
            auto* mark = check->gameObject().AddComponent<Image>();
            mark->sprite = Sprite::Load("sprites/ui/check.svg");
            mark->raycastTarget = false;
            // Every tick starts hidden; building the template does not decide which language is
            // selected.
            check->gameObject().SetActive(false);
            *entry.field = Ref<GameObject>(&o);
            ++i;
        }
    });
}
