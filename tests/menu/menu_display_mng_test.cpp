// The home screen in the real game scene, in-process: its one-time start-up,
// the reward flow, delete-all, the avatars and the start-up language.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "audio/bgm_manager.h"
#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "menu/message2_dialog_mng.h"
#include "menu/message_dialog_mng.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/services/system_locale.h"
#include "platform/ui/localization.h"
#include "support/auto_player.h"
#include "ui/canvas_mng.h"

namespace {

using Fruit = Consts::FruitsType;

// Each test boots the headless game afresh. TearDown also runs after a failed ASSERT, so the
// device language forced by the language test cannot leak into the next one.
class MenuDisplayMngTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the helpers below never reach
    // for singletons of a game that did not start.
    void SetUp() override { ASSERT_TRUE(HeadlessGame::Init()); }
    void TearDown() override {
        SystemLocale::SetOverride("");
        HeadlessGame::Stop();
    }

    static MenuDisplayMng& Menu() { return *MenuDisplayMng::Instance; }
    static GameObject* Find(const char* name) { return GameObject::Find(name); }
    // An ASSERT here returns from this helper alone: the test is marked failed but carries on
    // after the click that did not happen.
    static void Click(GameObject* o) {
        ASSERT_NE(o, nullptr);
        HeadlessGame::Click(o);
    }
    static void Click(const char* name) { Click(Find(name)); }
    // Takes the last match under the safe area panel, or null when there is none. It does not ask
    // whether a dialog is already closing, so the tests run a frame after a close before they
    // search again.
    template <class T>
    static T* Open() {
        auto all = Find(std::string(Consts::SAFE_AREA_PANEL).c_str())->GetComponentsInChildren<T>();
        return all.empty() ? nullptr : all.back();
    }
    static Avatar* AvatarOf(Fruit type) {
        for (const Ref<Avatar>& a : Menu().avatars)
            if (a && a->dinosaurType == type) return a.get();
        return nullptr;
    }
    // Collects every selected avatar instead of stopping at the first, so comparing with a
    // one-element list proves both that the right one is selected and that no other is.
    static std::vector<Fruit> Selected() {
        std::vector<Fruit> out;
        for (const Ref<Avatar>& a : Menu().avatars)
            if (a && a->IsSelected()) out.push_back(a->dinosaurType);
        return out;
    }
    // Gives the index of the first line containing the part, or lines.size() when none does. A
    // missing line therefore compares as later than any found one, so check that both exist before
    // comparing their order.
    static size_t IndexOf(const std::vector<std::string>& lines, const std::string& part) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(part) != std::string::npos; });
        return size_t(it - lines.begin());
    }
};

TEST_F(MenuDisplayMngTest, StartUpRunsOnceInOrderAfterTheFirstDrawnFrame) {
    // The lambda fills the store before the start-up reads it; the German locale, the 42 and the
    // 0.3 below can come from nowhere else.
    HeadlessGame::StartHome(1, {}, [] {
        SaveMng::Save(Consts::SAVE_LANGUAGE, "de");
        SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(42));
        SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.3f);
    });
    // Taking the lines also empties the log, so the second take further down holds just what the
    // 30 later frames wrote.
    std::vector<std::string> lines = Debug::TakeLines();
    EXPECT_FALSE(Menu().isInit);
    EXPECT_EQ(Localization::locale(), "de") << "the language comes first";
    EXPECT_EQ(CommonDataMng::Instance->Language(), "de");
    // Sound, then the ad wrapper, then the stored data, which sets the players' volumes.
    size_t ads = IndexOf(lines, "AdNetworkMng Init"),
           load = IndexOf(lines, "Load BGMManager.Instance.IsMute");
    // Both lines must exist before their order means anything: with the load line missing, its
    // index would be lines.size() and the order check would pass wrongly.
    ASSERT_LT(ads, lines.size());
    ASSERT_LT(load, lines.size());
    EXPECT_LT(ads, load);
    ASSERT_NE(BGMManager::Instance->Source(), nullptr) << "the music player is up before the load";
    EXPECT_FLOAT_EQ(BGMManager::Instance->GetVolumn(), 0.3f);
    EXPECT_TRUE(BGMManager::Instance->Source()->IsPlaying()) << "\"Menu\" plays";
    EXPECT_EQ(Menu().textBestScore->text, "42");
    EXPECT_FALSE(HeadlessGame::Field()->gameObject().activeSelf()) << "the play field is hidden last";
    EXPECT_FALSE(CanvasBackMng::Instance->adsFrame->activeSelf());

    HeadlessGame::Frames(30);
    lines = Debug::TakeLines();
    EXPECT_EQ(IndexOf(lines, "AdNetworkMng Init"), lines.size()) << "nothing of the start-up runs again";
    // This samples a single moment, so it relies on the pulse being away from its resting size
    // after these 30 frames.
    EXPECT_NE(Menu().gameTitle->transform.localScale().x, 1.0f) << "the title pulses";
}

TEST_F(MenuDisplayMngTest, RewardAsksFirstOnlyWhenNoChangesAreLeftAndAGrantIsSavedOnce) {
    HeadlessGame::StartHome(1);
    CommonDataMng& data = *CommonDataMng::Instance;
    // The count is set directly in memory. With one change left the button gives the plain message
    // and opens no confirmation.
    data.fruitsNumInfo.restPlayNum = 1;
    Click("buttonReward");
    ASSERT_NE(Open<MessageDialogMng>(), nullptr);
    EXPECT_EQ(Open<MessageDialogMng>()->stringKey, "NotRewardMessage");
    EXPECT_EQ(Open<Message2DialogMng>(), nullptr);
    // The message has to be gone before the next click, or the searches for open dialogs below
    // would still find it.
    Open<MessageDialogMng>()->OnCloseNoAnimation();
    HeadlessGame::Frames(1);

    data.fruitsNumInfo.restPlayNum = 0;
    Click("buttonReward");
    Message2DialogMng* confirm = Open<Message2DialogMng>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->stringKey, "ConfirmWatchMovie");
    // Drops the earlier log, so the "not ready" line looked for below must come from pressing OK.
    Debug::TakeLines();
    Click(&confirm->okCustomButton->gameObject());
    HeadlessGame::Frames(1);
    EXPECT_EQ(Open<Message2DialogMng>(), nullptr) << "the confirmation goes at once";
    EXPECT_TRUE(data.notAppOpendTarget.isExecutedReward);
    EXPECT_FALSE(BGMManager::Instance->Source()->IsPlaying()) << "music stops for the ad";
    std::vector<std::string> lines = Debug::TakeLines();
    EXPECT_LT(IndexOf(lines, "Rewarded ad is not ready yet."), lines.size());
    EXPECT_EQ(data.fruitsNumInfo.restPlayNum, 0) << "no ad, no reward";

    // The ad network grants the reward.
    ASSERT_TRUE(AdNetworkMng::Instance->RewardAction);
    // No ad is ready here, so the test plays the network's part and runs the callback itself. The
    // check before it shows that the callback stays set after the ad failed to show.
    AdNetworkMng::Instance->RewardAction();
    // From 0 the count becomes 5, in memory and in the stored record alike, so a restart would not
    // lose the grant.
    EXPECT_EQ(data.fruitsNumInfo.restPlayNum, 5);
    EXPECT_EQ(SaveMng::LoadClass<ChangeFruitsNumInfo>(Consts::SAVE_CHANGE_BLOCK_NUM_INFO).restPlayNum, 5);
    EXPECT_NE(AdsMovieMng::Instance->LastWatchAdsTime, DateTime::MinValue());
    // The time is stored as text, hence the comparison with ToString().
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_LAST_WATCH_ADS_TIME, ""),
              AdsMovieMng::Instance->LastWatchAdsTime.ToString());
    EXPECT_TRUE(BGMManager::Instance->Source()->IsPlaying());

    // The screen is not rebuilt: the button still answers, now with the message.
    Click("buttonReward");
    ASSERT_NE(Open<MessageDialogMng>(), nullptr);
    EXPECT_EQ(Open<MessageDialogMng>()->stringKey, "NotRewardMessage");
}

TEST_F(MenuDisplayMngTest, DeleteAllAsksThenEmptiesTheStoreAndKeepsWhatTheLoaderDoesNotSet) {
    // All three values differ from what an empty store gives (50 against 0, Apple against Cherry,
    // fr), so each later check can tell a real reset from a value that was never loaded.
    HeadlessGame::StartHome(1, {}, [] {
        SaveMng::Save(Consts::SAVE_LANGUAGE, "fr");
        SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(50));
        SaveMng::Save(Consts::SAVE_SELECTED_AVATAR, "Apple");
    });
    EXPECT_EQ(Menu().textBestScore->text, "50");
    Click("buttonDelete");
    Message2DialogMng* confirm = Open<Message2DialogMng>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->stringKey, "ConfirmDeleteData");
    EXPECT_TRUE(SaveMng::HasKey(Consts::SAVE_BEST_SCORE)) << "nothing goes before the player agrees";

    Click(&confirm->okCustomButton->gameObject());
    HeadlessGame::Frames(1);
    EXPECT_EQ(Open<Message2DialogMng>(), nullptr);
    // The unlock record and the music volume were not seeded here; they are listed because the
    // delete must leave neither behind, nor write them back while it reloads.
    for (auto key : {Consts::SAVE_LANGUAGE, Consts::SAVE_BEST_SCORE, Consts::SAVE_SELECTED_AVATAR,
                     Consts::SAVE_UNLOCK_INFO, Consts::SAVE_SETTING_BGM_VOLUME})
        EXPECT_FALSE(SaveMng::HasKey(key)) << key;
    EXPECT_EQ(CommonDataMng::Instance->bestScore, 0u);
    EXPECT_EQ(Menu().textBestScore->text, "0") << "a best score of 0 shows 0";
    // The reload after the delete leaves the language alone: its key is gone, yet the running game
    // keeps speaking French.
    EXPECT_EQ(CommonDataMng::Instance->Language(), "fr") << "in memory until the next start";
    EXPECT_EQ(Localization::locale(), "fr");
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Cherry}) << "back to the first unlocked avatar";
}

TEST_F(MenuDisplayMngTest, AvatarsShowTheUnlockStateAndTheLastTappedUnlockedOneStaysSelected) {
    HeadlessGame::StartHome(1);
    ASSERT_EQ(Menu().avatars.size(), size_t(Consts::FRUITS_TYPE_COUNT));
    for (const Ref<Avatar>& a : Menu().avatars) {
        SCOPED_TRACE(std::string(ToString(a->dinosaurType)));
        // Find returns a pointer that is dereferenced at once, so the unlock table needs an entry
        // for each avatar's kind.
        bool unlocked = *CommonDataMng::Instance->unlockInfo.dinosaurUnlockDic.Find(a->dinosaurType);
        EXPECT_EQ(a->IsUnlocked(), unlocked);
        EXPECT_EQ(a->lockMark->activeSelf(), !unlocked);
        Image* picture = a->gameObject().FindChild("image")->GetComponent<Image>();
        // Comparing the two booleans checks both directions: an unlocked picture must be white and
        // a locked one must not be.
        EXPECT_EQ(picture->color == Color::White(), unlocked) << "locked ones are greyed";
    }
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Cherry});

    // One tap has to move the selection, recolour both outlines and save the name at once, without
    // any closing step.
    Click(&AvatarOf(Fruit::Apple)->gameObject());
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Apple});
    EXPECT_EQ(AvatarOf(Fruit::Apple)->GetComponent<Image>()->outlineColor, Avatar::SELECTED_COLOR);
    EXPECT_NE(AvatarOf(Fruit::Cherry)->GetComponent<Image>()->outlineColor, Avatar::SELECTED_COLOR);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_SELECTED_AVATAR, ""), "Apple");

    Click(&AvatarOf(Fruit::Grapes)->gameObject());  // locked
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Apple});
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_SELECTED_AVATAR, ""), "Apple");
    // It says what unlocks it, from the unlock rules, and the words go after a moment.
    Text* hint = Menu().textUnlockHint.get();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->gameObject().activeInHierarchy());
    EXPECT_EQ(hint->text, "Score 2000 in one round to unlock");
    // Tapping a second locked avatar while the first hint is still up must replace its words.
    Click(&AvatarOf(Fruit::Strawberry)->gameObject());
    EXPECT_EQ(hint->text, "Finish 5 rounds to unlock");
    // Turns the hint's time into frames at 30 a second; the extra 0.5 s adds 15 frames of margin.
    HeadlessGame::Frames(int((MenuDisplayMng::UNLOCK_HINT_TIME + 0.5f) * 30));
    EXPECT_FALSE(hint->gameObject().activeInHierarchy());

    // The next start shows the saved one; a saved kind that is locked falls back.
    HeadlessGame::StartHome(1, {}, [] { SaveMng::Save(Consts::SAVE_SELECTED_AVATAR, "Pineapple"); });
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Pineapple});
    // Melon is locked in a fresh store, so the saved name is passed over and Cherry is selected,
    // whereas Pineapple above is unlocked and is taken.
    HeadlessGame::StartHome(1, {}, [] { SaveMng::Save(Consts::SAVE_SELECTED_AVATAR, "Melon"); });
    EXPECT_EQ(Selected(), std::vector<Fruit>{Fruit::Cherry});
}

TEST_F(MenuDisplayMngTest, StartUpLanguageFollowsTheSavedCodeElseOnlyTheFourEastAsianDeviceLanguages) {
    struct Case {
        const char* saved;
        const char* device;
        const char* expected;
    };
    // With nothing saved, ko, ja, zh-Hant and zh-Hans pass through, while ru and de become en. A
    // saved code wins over the device: ru beats ja, and even the unknown xx is taken unchecked.
    for (const Case& c : {Case{"", "ko", "ko"}, Case{"", "ru", "en"}, Case{"", "ja", "ja"},
                          Case{"", "zh-Hant", "zh-Hant"}, Case{"", "zh-Hans", "zh-Hans"},
                          Case{"", "de", "en"}, Case{"ru", "ja", "ru"}, Case{"xx", "ko", "xx"}}) {
        SCOPED_TRACE(std::string(c.saved) + " / " + c.device);
        // The override has to be in place before StartHome, because the device language is read
        // during start-up.
        SystemLocale::SetOverride(c.device);
        std::string saved = c.saved;
        HeadlessGame::StartHome(1, {}, [saved] {
            if (!saved.empty()) SaveMng::Save(Consts::SAVE_LANGUAGE, saved);
        });
        EXPECT_EQ(Localization::locale(), c.expected);
        EXPECT_EQ(CommonDataMng::Instance->Language(), c.expected);
        // The key exists exactly when the case seeded it. Since the fallback is not written, the
        // next start asks the device again.
        EXPECT_EQ(SaveMng::HasKey(Consts::SAVE_LANGUAGE), !saved.empty()) << "the default is not saved";
    }
}

TEST_F(MenuDisplayMngTest, StartHidesTheHomeScreenAndTheWayBackOnlyRefreshesIt) {
    HeadlessGame::StartHome(1);
    Click("buttonHomeStart");
    ASSERT_NE(HeadlessGame::Stage(), nullptr);
    EXPECT_FALSE(Menu().gameObject().activeSelf());
    EXPECT_TRUE(HeadlessGame::Field()->gameObject().activeSelf());

    // Changing the score behind the screen's back shows that the way back reads the data again:
    // the label can say 77 only after a refresh.
    CommonDataMng::Instance->bestScore = 77;
    Menu().ReturnFromStage();
    HeadlessGame::Frames(1);
    EXPECT_EQ(HeadlessGame::Stage(), nullptr);
    EXPECT_TRUE(Menu().gameObject().activeSelf());
    EXPECT_EQ(Menu().textBestScore->text, "77");
    EXPECT_FALSE(HeadlessGame::Field()->gameObject().activeSelf());
    EXPECT_FALSE(CanvasBackMng::Instance->box->activeSelf());

    Click("buttonHomeStart");  // its handler is still there
    EXPECT_NE(HeadlessGame::Stage(), nullptr);
}

}  // namespace
