#include <gtest/gtest.h>

#include "menu/help_dialog_mng.h"
#include "menu/message2_dialog_mng.h"
#include "menu/message_dialog_mng.h"
#include "menu/pause_dialog_mng.h"
#include "platform/ui/ui_scroll.h"
#include "support/dialog_scene.h"
#include "support/ui_frames.h"
#include "ui/back_key_mng.h"

namespace {

using DialogType = Consts::DialogType;

// The dialog part of the game's scene, with the game's own templates.
class MenuDialogsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Localization::LoadFromJson("en", R"({"StringTable": {"ConfirmQuitApp": "Quit the game?",
                                             "NotConnectNetwork": "No network."}})");
        DialogScene scene = BuildDialogScene();
        panel = scene.panel;
        dialogs = scene.dialogs;
        backKey = scene.managers->AddComponent<BackKeyMng>();
        UiFrames::Step();
    }
    template <class T>
    std::vector<T*> Open() const {
        return panel->GetComponentsInChildren<T>();
    }
    GameObject* Find(GameObject* root, const char* name) { return root->FindDescendant(name); }
    size_t Overlays() const { return panel->children().size(); }

    GameObject* panel = nullptr;
    DialogMng* dialogs = nullptr;
    BackKeyMng* backKey = nullptr;
};

TEST_F(MenuDialogsTest, HelpOpensAbovePauseAndClosesBackToItWhilePaused) {
    Time::SetTimeScale(0);
    GameObject* pause = dialogs->GoTo(DialogType::Pause);
    UiFrames::Click(Find(pause, "helpCustomButton"));
    ASSERT_EQ(Open<HelpDialogMng>().size(), 1u);
    EXPECT_EQ(panel->children().back(), Open<HelpDialogMng>()[0]->gameObject().parent());  // on top

    UiFrames::Click(Find(&Open<HelpDialogMng>()[0]->gameObject(), "closeCustomButton"));
    EXPECT_TRUE(Open<HelpDialogMng>().empty());  // closed with no animation at time scale 0
    EXPECT_EQ(Open<PauseDialogMng>().size(), 1u);
    EXPECT_EQ(Time::timeScale(), 0);
}

// The help page fits a full-height safe area and scrolls in a short one.
TEST_F(MenuDialogsTest, HelpStepsScrollOnlyWhenTheSafeAreaIsShortAndThenSaySo) {
    // Down to a notched phone's safe area (2431) the steps shrink to one
    // smaller size instead; shorter, with the pictures beside them, they scroll.
    for (auto [safeHeight, scrolls] :
         {std::pair{2640, false}, std::pair{2431, false}, std::pair{1800, true}, std::pair{1200, true}}) {
        panel->GetComponent<RectTransform>()->anchorMax = {1, safeHeight / 2640.0f};
        GameObject* help = dialogs->GoTo(DialogType::Help);
        UiFrames::Step();
        auto* scroll = help->GetComponentInChildren<ScrollRect>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->maxScrollY() > 0, scrolls) << safeHeight;
        GameObject* hint = help->FindDescendant("scrollHint");
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->activeSelf(), scrolls) << safeHeight << ": the hint says more is below";
        GameObject* chain = help->FindDescendant("chainPicture");
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->children().size(), size_t(Consts::FRUITS_TYPE_COUNT)) << "the eleven kinds in order";
        help->GetComponent<HelpDialogMng>()->RequestClose();
        UiFrames::Step();
    }
}

// Where the steps scroll, a drag that starts anywhere over them scrolls
// them: on a text, on a step's picture, on the chain, on a number.
TEST_F(MenuDialogsTest, HelpStepsScrollByADragStartedAnywhereOverThem) {
    panel->GetComponent<RectTransform>()->anchorMax = {1, 1200 / 2640.0f};
    GameObject* help = dialogs->GoTo(DialogType::Help);
    UiFrames::Step();
    auto* scroll = help->GetComponentInChildren<ScrollRect>();
    ASSERT_GT(scroll->maxScrollY(), 0);
    for (const char* start : {"HelpDrag", "pictureHelpMerge", "chainPicture", "dot"}) {
        scroll->SetScrollY(0);
        Vector2 from = UiFrames::CenterOf(help->FindDescendant(start));
        UiFrames::Drag(from, from + Vector2{0, 120});  // upwards: what is below comes into view
        EXPECT_GT(scroll->scrollY(), 0) << start;
        EXPECT_EQ(Overlays(), 1u) << start << ": a drag does not close the page";
    }
}

TEST_F(MenuDialogsTest, HelpClosesOnItsOverlayToo) {
    dialogs->GoTo(DialogType::Help);
    // The overlay's centre is under the panel, which keeps its clicks: use a corner.
    Input::FeedPointer(Input::PointerPhase::Down, {5, 5});
    UiFrames::Step();
    Input::FeedPointer(Input::PointerPhase::Up, {5, 5});
    UiFrames::Step();
    EXPECT_EQ(Overlays(), 0u);
}

TEST_F(MenuDialogsTest, PauseOverlayOnlyClicksAndQuitRestoresTheTimeScale) {
    Time::SetTimeScale(0);
    GameObject* pause = dialogs->GoTo(DialogType::Pause);
    Input::FeedPointer(Input::PointerPhase::Down, {5, 5});
    UiFrames::Step();
    Input::FeedPointer(Input::PointerPhase::Up, {5, 5});
    UiFrames::Step();
    EXPECT_EQ(Open<PauseDialogMng>().size(), 1u);

    UiFrames::Click(Find(pause, "quitCustomButton"));
    EXPECT_TRUE(Open<PauseDialogMng>().empty());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(MenuDialogsTest, MessageShowsItsKeyAndClosesOnlyByItsButtons) {
    GameObject* go = dialogs->GoTo(DialogType::Message, Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK);
    auto* dialog = go->GetComponent<MessageDialogMng>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->messageText->GetComponent<Text>()->text, "No network.");

    Input::FeedPointer(Input::PointerPhase::Down, {5, 5});  // the overlay
    UiFrames::Step();
    Input::FeedPointer(Input::PointerPhase::Up, {5, 5});
    UiFrames::Step();
    EXPECT_EQ(Overlays(), 1u);

    for (const char* button : {"okCustomButton", "closeCustomButton"}) {
        GameObject* d = dialogs->GoTo(DialogType::Message, "NotConnectNetwork");
        int calls = 0;
        d->GetComponent<MessageDialogMng>()->onClickCallback = [&] { ++calls; };
        UiFrames::Click(Find(d, button));
        EXPECT_EQ(calls, 1) << button;  // at once, while the close animates
        UiFrames::StepSeconds(0.4);
        EXPECT_EQ(Overlays(), 1u) << button;  // only the first one is left
    }
}

TEST_F(MenuDialogsTest, TwoButtonMessageCancelsOnceAndOkLeavesItOpen) {
    struct Case {
        const char* way;
        float timeScale;
    };
    for (Case c :
         {Case{"cancelCustomButton", 1}, Case{"closeCustomButton", 1}, Case{"cancelCustomButton", 0}}) {
        Time::SetTimeScale(c.timeScale);
        GameObject* d = dialogs->GoTo(DialogType::Message2, "ConfirmQuitApp");
        auto* dialog = d->GetComponent<Message2DialogMng>();
        Ref<Message2DialogMng> dialogRef(dialog);  // taken now: a paused cancel frees it at once
        int cancels = 0, oks = 0;
        dialog->onClickCancelCallback = [&] { ++cancels; };
        dialog->onClickOkCallback = [&] { ++oks; };
        UiFrames::Click(Find(d, "okCustomButton"));
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(Overlays(), 1u);  // OK does not close it

        UiFrames::Click(Find(d, c.way));
        EXPECT_EQ(cancels, 1) << c.way;
        if (c.timeScale == 0) {
            EXPECT_EQ(Overlays(), 0u) << "paused: closes at once";
        }
        // A second request while closing changes nothing.
        if (Message2DialogMng* still = dialogRef.get()) still->RequestClose();
        Time::SetTimeScale(1);
        UiFrames::StepSeconds(0.4);
        EXPECT_EQ(cancels, 1) << c.way;
        EXPECT_EQ(Overlays(), 0u) << c.way;
    }
}

TEST_F(MenuDialogsTest, BackKeyOpensOneConfirmationAboveEverythingUntilDismissed) {
    Time::SetTimeScale(0);
    dialogs->GoTo(DialogType::Pause);
    dialogs->GoTo(DialogType::Help);
    Input::FeedBackKey();
    UiFrames::Step();
    Input::FeedBackKey();
    UiFrames::Step();
    ASSERT_EQ(Open<Message2DialogMng>().size(), 1u);
    Message2DialogMng* confirm = Open<Message2DialogMng>()[0];
    EXPECT_EQ(panel->children().back(), confirm->gameObject().parent());
    EXPECT_EQ(confirm->messageText->GetComponent<Text>()->text, "Quit the game?");
    EXPECT_EQ(Open<HelpDialogMng>().size(), 1u);  // never closes what is open
    EXPECT_TRUE(backKey->IsShowingConfirmation());

    // Cancelled during the pause: closes at once, the game stays paused, the key is armed again.
    UiFrames::Click(&confirm->cancelCustomButton->gameObject());
    EXPECT_TRUE(Open<Message2DialogMng>().empty());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(backKey->IsShowingConfirmation());
    Input::FeedBackKey();
    UiFrames::Step();
    ASSERT_EQ(Open<Message2DialogMng>().size(), 1u);

    EXPECT_FALSE(Application::quitRequested());
    UiFrames::Click(&Open<Message2DialogMng>()[0]->okCustomButton->gameObject());
    EXPECT_TRUE(Application::quitRequested());
}

// The key is armed again only once the confirmation is gone, not at the click
// that starts its animated close.
TEST_F(MenuDialogsTest, BackKeyDuringTheConfirmationsCloseOpensNoSecondOne) {
    Input::FeedBackKey();
    UiFrames::Step();
    ASSERT_EQ(Open<Message2DialogMng>().size(), 1u);
    UiFrames::Click(&Open<Message2DialogMng>()[0]->cancelCustomButton->gameObject());
    ASSERT_TRUE(Open<Message2DialogMng>()[0]->IsClosing());
    Input::FeedBackKey();
    UiFrames::Step();
    EXPECT_EQ(Open<Message2DialogMng>().size(), 1u);
    EXPECT_TRUE(backKey->IsShowingConfirmation());

    UiFrames::StepSeconds(0.4);
    EXPECT_TRUE(Open<Message2DialogMng>().empty());
    EXPECT_FALSE(backKey->IsShowingConfirmation());
    Input::FeedBackKey();
    UiFrames::Step();
    EXPECT_EQ(Open<Message2DialogMng>().size(), 1u);
}

}  // namespace
