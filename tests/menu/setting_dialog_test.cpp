// The settings and language dialogs over the real home screen, in-process:
// the sound panel's toggle and slider interplay, saving on every close, the
// network check before the web pages, and choosing languages.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/bgm_manager.h"
#include "audio/common_setting.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "menu/language_dialog_mng.h"
#include "menu/menu_display_mng.h"
#include "menu/message_dialog_mng.h"
#include "menu/setting_dialog_mng.h"
#include "platform/app/app.h"
#include "platform/net/reachability.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/services/vibration_mng.h"
#include "platform/ui/localization.h"
#include "support/auto_player.h"
#include "ui/background_mng.h"
#include "ui/toggle_info.h"

namespace {

// Tests reach the dialog through OpenSettings, which starts a new home screen each time. TearDown
// turns the forced offline state off again, because Reachability is configured through static
// calls and one test here switches it on.
class SettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HeadlessGame::Init()); }
    void TearDown() override {
        Reachability::Configure(AppConfig::DefaultServer(), false);
        HeadlessGame::Stop();
    }

    // Seeds the store, starts the home screen and opens the settings through the real button, then
    // records the dialog and the sound panel on the same object. A failed ASSERT leaves just this
    // helper, so the caller would go on with unset or older pointers.
    void OpenSettings(const std::function<void()>& stored = nullptr) {
        HeadlessGame::StartHome(1, {}, stored);
        Click(GameObject::Find("buttonSetting"));
        HeadlessGame::Frames(2);
        dialog = Open<SettingDialogMng>();
        ASSERT_NE(dialog, nullptr);
        panel = dialog->GetComponent<CommonSetting>();
        ASSERT_NE(panel, nullptr);
    }
    static void Click(GameObject* o) {
        ASSERT_NE(o, nullptr);
        HeadlessGame::Click(o);
    }
    // Searches from the last match back and skips dialogs already closed, since a closed one may
    // still be in the tree while it animates away. Null means that none is open.
    template <class T>
    static T* Open() {
        auto all = GameObject::Find(std::string(Consts::SAFE_AREA_PANEL))->GetComponentsInChildren<T>();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!(*it)->IsClosed()) return *it;
        return nullptr;
    }
    // Presses the real close button and gives the closing 15 frames. Afterwards the tests read
    // just the store and the managers, no longer `dialog` or `panel`.
    void Close() {
        Click(&dialog->closeCustomButton->gameObject());
        HeadlessGame::Frames(15);
        EXPECT_EQ(Open<SettingDialogMng>(), nullptr);
    }
    // Each call uses up the whole log, including lines that did not match. Two checks on the same
    // output therefore need one shared TakeLines, while two calls in a row see separate stretches
    // of the log.
    static bool LogHas(const std::string& part) {
        for (const std::string& l : Debug::TakeLines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Plain pointers into the scene, which owns both objects; the next OpenSettings replaces them.
    SettingDialogMng* dialog = nullptr;
    CommonSetting* panel = nullptr;
};

TEST_F(SettingDialogTest, MutedMusicWithAStoredVolumeOpensAtZeroAndComesBackOnTheToggle) {
    OpenSettings([] {
        SaveMng::Save(Consts::SAVE_SETTING_BGM_MUTE, true);
        SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.6f);
    });
    // While muted the slider shows 0 although 0.6 is stored. Switching on must bring 0.6 back to
    // both the slider and the player and lift the mute.
    EXPECT_FLOAT_EQ(panel->bgmSlider->value(), 0);
    EXPECT_FALSE(panel->toggleBgm->isOn());
    panel->toggleBgm->SetIsOn(true);
    EXPECT_FLOAT_EQ(panel->bgmSlider->value(), 0.6f);
    EXPECT_FLOAT_EQ(BGMManager::Instance->GetVolumn(), 0.6f);
    EXPECT_FALSE(BGMManager::Instance->IsMute());
}

// Stored muted at 0, the loader plays at its default volume and remembers 0:
// switched on with nothing to come back to, a switch ends off again with its
// slider at 0 and its sound muted, not on at 0 while it plays at 0.5.
TEST_F(SettingDialogTest, SwitchingOnAtARememberedZeroEndsOffAndSilent) {
    // Both channels start muted at 0, so the same steps can run over music and effects.
    OpenSettings([] {
        SaveMng::Save(Consts::SAVE_SETTING_BGM_MUTE, true);
        SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.0f);
        SaveMng::Save(Consts::SAVE_SETTING_SE_MUTE, true);
        SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, 0.0f);
    });
    // Pairs each channel's controls with its mute query. The query is a function so that it is
    // asked after the switch has been thrown, not when the table is built.
    struct Switch {
        const char* name;
        Toggle* toggle;
        Slider* slider;
        std::function<bool()> muted;
    };
    BGMManager* bgm = BGMManager::Instance.get();
    SEManager* se = SEManager::Instance.get();
    const Switch switches[] = {
        {"music", panel->toggleBgm.get(), panel->bgmSlider.get(), [bgm] { return bgm->IsMute(); }},
        {"effects", panel->toggleSe.get(), panel->seSlider.get(), [se] { return se->IsMute(); }},
    };
    for (const Switch& w : switches) {
        SCOPED_TRACE(w.name);
        // The switch has to fall back within this very call: no frame runs before the three checks
        // that follow.
        w.toggle->SetIsOn(true);
        EXPECT_FALSE(w.toggle->isOn());
        EXPECT_FLOAT_EQ(w.slider->value(), 0);
        EXPECT_TRUE(w.muted());
        // The on/off label gets a frame to catch up before its text is read.
        HeadlessGame::Frames(1);
        auto* label = w.toggle->gameObject().GetComponentInChildren<ToggleOnOffTextChange>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text->text, "Off");
    }
    Close();
    // The fallback is false, so a true here must really have been stored.
    EXPECT_TRUE(SaveMng::Load(Consts::SAVE_SETTING_BGM_MUTE, false));
    EXPECT_TRUE(SaveMng::Load(Consts::SAVE_SETTING_SE_MUTE, false));
}

TEST_F(SettingDialogTest, TheSliderLogLineShowsTheValueInItsShortForm) {
    OpenSettings();
    Debug::TakeLines();
    // Searching for part of a line is enough here, since 0.250000 does not contain 0.25 followed
    // by nothing but would not be told apart from a longer number such as 0.255.
    panel->bgmSlider->SetValue(0.25f);
    EXPECT_TRUE(LogHas("OnValueChangedBgmSlider: 0.25")) << "not 0.250000";
    panel->bgmSlider->SetValue(1);
    std::vector<std::string> lines = Debug::TakeLines();
    // Compares the whole line, because a search for "1" inside it would also accept 1.000000.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OnValueChangedBgmSlider: 1"), lines.end());
}

TEST_F(SettingDialogTest, DraggingToZeroMutesAndClosingStoresTheVolumeToComeBackTo) {
    OpenSettings([] { SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.7f); });
    EXPECT_FLOAT_EQ(panel->bgmSlider->value(), 0.7f);
    // The steps matter: the volume to come back to must be 0.7, from before the drag, and not 0.2,
    // the last value above zero on the way down.
    for (float v : {0.5f, 0.2f, 0.0f}) panel->bgmSlider->SetValue(v);  // a drag down to the left end
    EXPECT_TRUE(BGMManager::Instance->IsMute());
    EXPECT_FALSE(panel->toggleBgm->isOn());
    Close();
    // Mute and volume are stored separately: muted is true while the volume stays 0.7, which lets
    // a later start restore it from the toggle.
    EXPECT_TRUE(SaveMng::Load(Consts::SAVE_SETTING_BGM_MUTE, false));
    EXPECT_FLOAT_EQ(SaveMng::Load(Consts::SAVE_SETTING_BGM_VOLUME, 0.0f), 0.7f) << "not the 0 that muted it";
    EXPECT_FLOAT_EQ(BGMManager::Instance->PreMuteVol(), 0.7f);
}

TEST_F(SettingDialogTest, EffectsOffAndOnAgainRestoreTheSlider) {
    OpenSettings([] { SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, 0.4f); });
    // Switching off takes the slider from 0.4 to 0 but must not forget the 0.4, which the second
    // switch puts back on the slider and the player.
    panel->toggleSe->SetIsOn(false);
    EXPECT_FLOAT_EQ(panel->seSlider->value(), 0);
    EXPECT_TRUE(SEManager::Instance->IsMute());
    panel->toggleSe->SetIsOn(true);
    EXPECT_FLOAT_EQ(panel->seSlider->value(), 0.4f);
    EXPECT_FLOAT_EQ(SEManager::Instance->GetVolumn(), 0.4f);
    EXPECT_FALSE(SEManager::Instance->IsMute());
}

TEST_F(SettingDialogTest, EveryCloseSavesTheSoundKeysAndTheRecordTheOverlayToo) {
    for (bool byOverlay : {false, true}) {
        SCOPED_TRACE(byOverlay ? "overlay" : "close button");
        // The second pass starts from a fresh store; otherwise the keys written by the first close
        // would fail the checks just below.
        OpenSettings([] { SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, 0.3f); });
        // None of these keys may exist yet, so finding them later proves that the close wrote
        // them. The effects volume is left out because it was seeded.
        for (auto key : {Consts::SAVE_SETTING_INFO, Consts::SAVE_SETTING_BGM_MUTE,
                         Consts::SAVE_SETTING_BGM_VOLUME, Consts::SAVE_SETTING_SE_MUTE})
            EXPECT_FALSE(SaveMng::HasKey(key)) << key;
        if (byOverlay) {
            dialog->RequestClose();  // what a click on the overlay runs
            HeadlessGame::Frames(15);
        } else {
            Close();
        }
        EXPECT_TRUE(SaveMng::HasKey(Consts::SAVE_SETTING_INFO));
        EXPECT_TRUE(SaveMng::HasKey(Consts::SAVE_SETTING_BGM_MUTE));
        EXPECT_FALSE(SaveMng::Load(Consts::SAVE_SETTING_BGM_MUTE, false));
        // The fallback is 0, so 0.5 shows that a value nobody touched is written too.
        EXPECT_FLOAT_EQ(SaveMng::Load(Consts::SAVE_SETTING_BGM_VOLUME, 0.0f), 0.5f) << "the loader's default";
        EXPECT_FLOAT_EQ(SaveMng::Load(Consts::SAVE_SETTING_SE_VOLUME, 0.0f), 0.3f);
        EXPECT_EQ(CommonDataMng::Instance->SettingInfo().fruitsRotation,
                  Consts::FruitsRotationType::LongPress);
    }
}

TEST_F(SettingDialogTest, WebPagesAndTheDefectReportCheckTheNetworkOnEveryClick) {
    OpenSettings();
    // Passing true makes the same server count as unreachable, without any real network being
    // involved.
    Reachability::Configure(AppConfig::DefaultServer(), true);
    // The privacy button comes twice, so a result remembered from the first click would not go
    // unnoticed.
    for (const char* button : {"privacyCustomButton", "termsOfServiceCustomButton",
                               "defectReportCustomButton", "privacyCustomButton"}) {
        SCOPED_TRACE(button);
        Debug::TakeLines();
        Click(dialog->gameObject().FindDescendant(button));
        MessageDialogMng* message = Open<MessageDialogMng>();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->stringKey, "NotConnectNetwork");
        EXPECT_FALSE(LogHas("OpenURL"));
        // Each message is removed before the next click, so the one found next belongs to that
        // click.
        message->OnCloseNoAnimation();
        HeadlessGame::Frames(1);
    }
    Reachability::Configure(AppConfig::DefaultServer(), false);  // a loopback server is reachable
    Click(dialog->gameObject().FindDescendant("privacyCustomButton"));
    // This check uses up the log, so the terms check below cannot be satisfied by the first click.
    EXPECT_TRUE(LogHas("OpenURL: https://orchard.example.com/privacy-policy/"));
    Click(dialog->gameObject().FindDescendant("termsOfServiceCustomButton"));
    EXPECT_TRUE(LogHas("OpenURL: https://orchard.example.com/terms-of-service/"));
    EXPECT_EQ(Open<MessageDialogMng>(), nullptr);
    EXPECT_NE(Open<SettingDialogMng>(), nullptr) << "the settings stay open";
}

TEST_F(SettingDialogTest, ReviewAndHelpAnswerAndVibrationIsKeptOnClose) {
    OpenSettings();
    Debug::TakeLines();
    Click(&dialog->reviewCustomButton->gameObject());
    EXPECT_TRUE(CommonDataMng::Instance->notAppOpendTarget.isExecutedReview);
    EXPECT_TRUE(LogHas("RequestReview"));
    // The check above already took every line so far, so the address must be logged during these
    // 15 frames, after the review request and not together with it.
    HeadlessGame::Frames(15);
    EXPECT_TRUE(LogHas("OpenURL: https://orchard.example.com/")) << "the publisher's site, a real host";
    Click(&dialog->helpCustomButton->gameObject());
    EXPECT_NE(GameObject::Find("HelpDialogMng"), nullptr);

    EXPECT_TRUE(CommonSetting::IsVibrationOn());
    panel->toggleVibration->SetIsOn(false);
    // Runs the saving step directly and leaves the dialog open; the static query must then give
    // the new setting.
    dialog->SaveData();
    EXPECT_FALSE(CommonSetting::IsVibrationOn());
}

TEST(VibrationMngTest, ALongRequestAlsoTriggersTheHandheldVibration) {
    // The two values sit on either side of the limit: 999 logs one line, 1000 logs a second one
    // for the handheld vibration.
    for (int64_t ms : {999, 1000}) {
        Debug::TakeLines();
        VibrationMng::Vibrate(ms);
        std::vector<std::string> lines = Debug::TakeLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Vibrate: " + std::to_string(ms) + " ms");
        EXPECT_EQ(lines.size(), ms >= 1000 ? 2u : 1u);
    }
}

// Reuses the settings fixture because the language dialog opens on top of the settings dialog,
// which stays open beneath it.
class LanguageDialogTest : public SettingDialogTest {
protected:
    LanguageDialogMng* OpenLanguages(const std::function<void()>& stored = nullptr) {
        OpenSettings(stored);
        Click(&dialog->languageCustomButton->gameObject());
        HeadlessGame::Frames(2);
        return Open<LanguageDialogMng>();
    }
    // Marked means two things at once: the check image shows and the button is disabled. A false
    // result may mean that just one of them is missing, so a test that cares about the button
    // checks it separately.
    static bool Marked(GameObject* button) {
        GameObject* check = button->FindDescendant("Image_Check");
        return check && check->activeSelf() && !button->GetComponent<CustomButton>()->enabled();
    }
    // Adds each true as 1. Each listed button must be set, as Marked uses it without a null check.
    static int MarkedCount(LanguageDialogMng& d) {
        int n = 0;
        for (const auto& b : d.Buttons()) n += Marked(b.field->get());
        return n;
    }
};

TEST_F(LanguageDialogTest, FrenchThenGermanInOneVisitLeavesOnlyGermanMarkedAndSaved) {
    LanguageDialogMng* languages = OpenLanguages();
    ASSERT_NE(languages, nullptr);
    EXPECT_TRUE(Marked(languages->buttonEnglish.get())) << "the current language";
    EXPECT_EQ(MarkedCount(*languages), 1);
    // English is marked as the current language although nothing is saved: opening the dialog must
    // not write the default.
    EXPECT_FALSE(SaveMng::HasKey(Consts::SAVE_LANGUAGE));

    Click(languages->buttonFrench.get());
    EXPECT_TRUE(Marked(languages->buttonFrench.get()));
    EXPECT_FALSE(Marked(languages->buttonEnglish.get()));
    EXPECT_EQ(Localization::locale(), "fr");
    EXPECT_EQ(dialog->languageCustomButton->gameObject().GetComponentInChildren<Text>()->text, "Langue")
        << "the open settings dialog follows at once";

    Click(languages->buttonGerman.get());
    EXPECT_FALSE(Marked(languages->buttonFrench.get()));
    // Checked on its own because an unmarked button could still be disabled, and then French could
    // not be chosen again.
    EXPECT_TRUE(languages->buttonFrench->GetComponent<CustomButton>()->enabled());
    EXPECT_TRUE(Marked(languages->buttonGerman.get()));
    EXPECT_EQ(MarkedCount(*languages), 1);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_LANGUAGE, ""), "de");
    EXPECT_EQ(CommonDataMng::Instance->Language(), "de");
    // The expected word is read from the Thai table, so the button must keep its own language
    // while the game runs in German.
    EXPECT_EQ(languages->buttonThai->GetComponentInChildren<Text>()->text,
              Localization::GetStringIn("th", Localization::DEFAULT_TABLE, "LanguageName"))
        << "each button in its own language";

    Click(languages->buttonGerman.get());  // the current one does nothing
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_LANGUAGE, ""), "de");
    EXPECT_TRUE(Marked(languages->buttonGerman.get()));
}

TEST_F(LanguageDialogTest, ClosingRefreshesTheHomeScreenEvenWithoutAChoice) {
    LanguageDialogMng* languages = OpenLanguages();
    ASSERT_NE(languages, nullptr);
    // No language is picked, so the label can reach 33 only if the close itself refreshes the home
    // screen.
    CommonDataMng::Instance->bestScore = 33;
    Click(&languages->closeCustomButton->gameObject());
    HeadlessGame::Frames(15);
    EXPECT_EQ(Open<LanguageDialogMng>(), nullptr);
    EXPECT_NE(Open<SettingDialogMng>(), nullptr) << "back to the settings beneath";
    EXPECT_EQ(MenuDisplayMng::Instance->textBestScore->text, "33");
}

TEST_F(LanguageDialogTest, ASavedCodeOutsideTheTwentyMarksNothing) {
    // Codes are matched exactly, so "EN" is not "en" and no button counts as current.
    LanguageDialogMng* languages = OpenLanguages([] { SaveMng::Save(Consts::SAVE_LANGUAGE, "EN"); });
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(MarkedCount(*languages), 0);
    // With no earlier button to unmark, the first choice has to cope with this null and still
    // leave exactly one mark.
    EXPECT_EQ(languages->beforeChangeButton.get(), nullptr);
    Click(languages->buttonJapanese.get());
    EXPECT_EQ(MarkedCount(*languages), 1);
    EXPECT_EQ(Localization::locale(), "ja");
}

}  // namespace
