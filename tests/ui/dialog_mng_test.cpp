/*
 * Checks how DialogMng opens, stacks and refuses dialogs, and how AbstractDialog closes them and
 * reports results. Most cases open a small recording dialog from a template, act on it, run frames
 * and then count the overlays left under the front panel. Each open dialog is the child of its own
 * overlay, so an empty panel means that nothing was left behind. Removal is only ordered by a
 * close and carried out during a frame, which is why the tests step before they count.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/params.h"
#include "support/dialog_scene.h"
#include "support/ui_frames.h"
#include "ui/abstract_dialog.h"
#include "ui/background_mng.h"
#include "ui/background_template.h"
#include "ui/dialog_mng.h"

namespace {

using DialogType = Consts::DialogType;

// A dialog that records what is done to it. OnClickCloseButton only counts and does not close, so
// the dialog can still be inspected after a click on its overlay.
class CountingDialog : public AbstractDialog {
public:
    Ref<CanvasGroup> canvasGroup;
    int inits = 0;
    int closeRequests = 0;
    // Read by InitDialog, so it must be set before that runs; the template's builder does it.
    bool hookOverlay = true;
    std::string param;

    void InitDialog() override {
        // Counted so tests can tell that an accepted dialog is initialised once and a refused one
        // not at all.
        ++inits;
        if (hookOverlay) SetParentBackGroundCloseCallBack();
    }
    bool SetDialogParam(const std::any& p) override {
        // The pointer form of any_cast gives null on another type instead of throwing. The match
        // is exact: a const char* or string_view held in the any would be refused here.
        const auto* s = std::any_cast<std::string>(&p);
        if (!s) return false;
        param = *s;
        return true;
    }
    void OnClickCloseButton() override { ++closeRequests; }
};

TemplateRef CountingTemplate(const std::string& name, bool hookOverlay = true) {
    // hookOverlay is captured by value because the builder runs after this function has returned.
    return std::make_shared<Template>(name, [hookOverlay](GameObject& root) {
        // The root covers the whole overlay but has no Image. Only the 600 x 400 panel below has
        // one, so a click outside it gets through to the overlay.
        root.AddComponent<RectTransform>()->Stretch();
        auto* d = root.AddComponent<CountingDialog>();
        d->hookOverlay = hookOverlay;
        GameObject* panel = Scene::Get().CreateObject("Panel", &root);
        auto* rt = panel->AddComponent<RectTransform>();
        rt->sizeDelta = {600, 400};
        panel->AddComponent<Image>();
        // The group that tests pass to OnClose; the closing animation scales its object.
        d->canvasGroup = Ref<CanvasGroup>(panel->AddComponent<CanvasGroup>());
    });
}

class DialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Made before the DialogMng, which looks for this panel on its first frame.
        panel = MakeFrontPanel();
        dialogs = Scene::Get().CreateObject("Managers")->AddComponent<DialogMng>();
        dialogs->backgroundTemplate = MakeBackgroundTemplate();
        dialogs->settingDialogTemplate = CountingTemplate("SettingDialogMng");
        // The one template here that leaves its overlay unhooked, for the overlay click test.
        dialogs->pauseDialogTemplate = CountingTemplate("PauseDialogMng", false);
        dialogs->messageDialogTemplate = CountingTemplate("MessageDialogMng");
        dialogs->stageGameEndDialogTemplate = CountingTemplate("GameEndDialogMng");
        dialogs->stageGameOverDialogTemplate = CountingTemplate("GameOverDialogMng");
        // Gives DialogMng the first frame in which it finds the panel; no dialog may be opened
        // before it.
        UiFrames::Step();
    }
    // For kinds that take no parameter. The result is null when GoTo hands back an object without
    // a CountingDialog, so a test of a refused kind calls GoTo itself.
    CountingDialog* Open(DialogType t) { return dialogs->GoTo(t)->GetComponent<CountingDialog>(); }
    // Counts the panel's direct children, one for each open dialog. Run a frame after a close
    // before relying on it.
    size_t Overlays() const { return panel->children().size(); }

    GameObject* panel = nullptr;
    DialogMng* dialogs = nullptr;
};

TEST_F(DialogTest, DialogsStackEachOnItsOwnOverlay) {
    CountingDialog* first = Open(DialogType::Setting);
    CountingDialog* second = Open(DialogType::Setting);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Overlays(), 2u);
    // Child order is opening order, and each dialog's parent is the overlay at its own index.
    EXPECT_EQ(panel->children()[0], first->gameObject().parent());
    EXPECT_EQ(panel->children()[1], second->gameObject().parent());  // later child: drawn on top
    for (GameObject* overlay : panel->children()) {
        EXPECT_TRUE(overlay->GetComponent<BackGroundMng>());
        EXPECT_EQ(overlay->children().size(), 1u);
    }
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(first->gameObject().name, "SettingDialogMng");

    // Closing the top one leaves the first exactly as it was.
    second->OnCloseNoAnimation();
    UiFrames::Step();
    ASSERT_EQ(Overlays(), 1u);
    // Compares addresses, so a rebuilt copy of the first dialog would not pass.
    EXPECT_EQ(panel->children()[0]->children()[0], &first->gameObject());
}

TEST_F(DialogTest, UnhandledKindsAndWrongParametersOpenNothing) {
    struct Case {
        const char* what;
        std::function<GameObject*()> open;
    };
    // Three kinds of refusal: a required parameter is missing, the type is not a dialog, or the
    // parameter does not suit the dialog.
    const Case cases[] = {
        {"GoTo(GameEnd) needs a parameter", [&] { return dialogs->GoTo(DialogType::GameEnd); }},
        {"GoTo(Message) needs a parameter", [&] { return dialogs->GoTo(DialogType::Message); }},
        {"GoTo(Shop) is not a dialog", [&] { return dialogs->GoTo(DialogType::Shop); }},
        {"GoTo<T>(Setting) takes none", [&] { return dialogs->GoTo(DialogType::Setting, std::string("x")); }},
        {"GoTo<T>(Pause) takes none", [&] { return dialogs->GoTo(DialogType::Pause, PauseDalogParam{}); }},
        {"GoTo<int>(Message)", [&] { return dialogs->GoTo(DialogType::Message, 42); }},
        {"GoTo<GameEndDialogParam>(Message)",
         [&] { return dialogs->GoTo(DialogType::Message, GameEndDialogParam{.score = 10}); }},
    };
    for (const Case& c : cases) {
        GameObject* result = c.open();
        ASSERT_NE(result, nullptr) << c.what;  // callers always receive an object
        // Refusal shows as an object without a dialog component, not as null, so callers have to
        // test for the component.
        EXPECT_FALSE(result->GetComponent<AbstractDialog>()) << c.what;
        UiFrames::Step();
        EXPECT_EQ(Overlays(), 0u) << c.what << ": something was left under the panel";
    }
}

TEST_F(DialogTest, WrongParameterTypeRunsNoInitAndLogsTheCast) {
    int initsSeen = 0;
    // Has no panel or canvas group, as the refused dialog is never animated and the accepted ones
    // are only read.
    dialogs->messageDialogTemplate = std::make_shared<Template>("MessageDialogMng", [&](GameObject& root) {
        root.AddComponent<RectTransform>();
        root.AddComponent<CountingDialog>();
    });
    Debug::TakeLines();
    dialogs->GoTo(DialogType::Message, 3.5f);
    // No frame has run since GoTo, so a refused dialog still waiting under the panel would be
    // found here and its inits counted.
    for (auto* d : panel->GetComponentsInChildren<CountingDialog>(true)) initsSeen += d->inits;
    EXPECT_EQ(initsSeen, 0);
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "InvalidCastException"));

    // A string parameter in any of its forms is the message key.
    for (auto* go : {dialogs->GoTo(DialogType::Message, "NotConnectNetwork"),
                     dialogs->GoTo(DialogType::Message, std::string_view("NotConnectNetwork")),
                     dialogs->GoTo(DialogType::Message, std::string("NotConnectNetwork"))}) {
        // The list is built in full before the first pass, so all three dialogs are open by now.
        // CountingDialog accepts only std::string, so a match shows that the other two forms were
        // converted on the way.
        auto* d = go->GetComponent<CountingDialog>();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->param, "NotConnectNetwork");
        EXPECT_EQ(d->inits, 1);
    }
}

// The Setting dialog is opened while the game-over one is still up, and its overlay stays at z 0:
// the offset belongs to the kind, not to the stack.
TEST_F(DialogTest, GameOverOverlayIsPushedBack) {
    CountingDialog* d = Open(DialogType::GameOver);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->gameObject().parent()->transform.localPosition().z, DialogMng::BACKGROUND_POS_Z);
    EXPECT_FLOAT_EQ(Open(DialogType::Setting)->gameObject().parent()->transform.localPosition().z, 0);
}

// The close callback runs once, right after the removal was ordered, on every path.
TEST_F(DialogTest, CloseCallbackRunsExactlyOnce) {
    struct Case {
        const char* what;
        std::function<void(CountingDialog*)> close;
        // 0.1 s is three frames, enough for a removal; 0.5 s is fifteen, well past the 0.3 s
        // animation, so a late second callback would be caught too.
        double seconds;  // frames to let run afterwards
    };
    const Case cases[] = {
        {"immediate", [](CountingDialog* d) { d->OnCloseNoAnimation(); }, 0.1},
        {"animated", [](CountingDialog* d) { d->OnClose(d->canvasGroup.get()); }, 0.5},
        {"animated twice",
         [](CountingDialog* d) {
             d->OnClose(d->canvasGroup.get());
             d->OnClose(d->canvasGroup.get());
         },
         0.5},
        {"animated, then immediate mid-way",
         [](CountingDialog* d) {
             d->OnClose(d->canvasGroup.get());
             // Two frames are about 0.07 s, so the 0.3 s close is still running when the next call
             // comes.
             UiFrames::Step(2);
             d->OnCloseNoAnimation();
         },
         0.5},
        // A result reported during the animated close still owes the callback.
        {"animated, then OnOk mid-way",
         [](CountingDialog* d) {
             d->OnClose(d->canvasGroup.get());
             UiFrames::Step(2);
             d->OnOk();
         },
         0.5},
        {"animated, then OnCancel mid-way",
         [](CountingDialog* d) {
             d->OnClose(d->canvasGroup.get());
             UiFrames::Step(2);
             d->OnCancel();
         },
         0.5},
        {"animated, then OnRetry mid-way",
         [](CountingDialog* d) {
             d->OnClose(d->canvasGroup.get());
             UiFrames::Step(2);
             d->OnRetry();
         },
         0.5},
        {"immediate twice",
         [](CountingDialog* d) {
             d->OnCloseNoAnimation();
             d->OnCloseNoAnimation();
             // An animated close of a dialog already ordered away must not start over and call
             // back again.
             d->OnClose(d->canvasGroup.get());
         },
         0.5},
    };
    for (const Case& c : cases) {
        CountingDialog* d = Open(DialogType::Setting);
        // The callback holds references to these two, so all frames that may call it are run
        // within this pass.
        int calls = 0;
        bool goneWhenCalled = false;
        d->onClickCloseCallback = [&] {
            ++calls;
            // Removal is deferred, so the dialog and its overlay can still be read inside the
            // callback, and both must already be marked. A callback that ran before the removal
            // order would leave this false.
            goneWhenCalled =
                d->gameObject().isPendingDestroy() && d->gameObject().parent()->isPendingDestroy();
        };
        c.close(d);
        UiFrames::StepSeconds(c.seconds);
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_TRUE(goneWhenCalled) << c.what;
        EXPECT_EQ(Overlays(), 0u) << c.what;
    }
}

TEST_F(DialogTest, AnimatedCloseSwellsShrinksAndTakesThreeTenths) {
    CountingDialog* d = Open(DialogType::Setting);
    GameObject* group = &d->canvasGroup->gameObject();
    int calls = 0;
    d->OnClose(d->canvasGroup.get());
    d->onClickCloseCallback = [&] { ++calls; };  // set after the start: still runs
    UiFrames::Step(3);                           // 0.1 s: at the swell
    EXPECT_NEAR(group->transform.localScale().x, 1.2f, 0.02f);
    // Seven frames in all, about 0.23 s: the group is shrinking, but the callback is not due
    // before 0.3 s.
    UiFrames::Step(4);
    EXPECT_LT(group->transform.localScale().x, 1.0f);
    EXPECT_EQ(calls, 0);
    // The group is destroyed during these frames, so from here only the counter and the panel are
    // read.
    UiFrames::Step(3);  // 0.33 s in all
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Overlays(), 0u);
}

// The closing animation follows scaled time, unlike the buttons' press animation. Code that closes
// a dialog this way in a paused game has to restore the time scale, or the dialog stays and its
// callback waits.
TEST_F(DialogTest, AnimatedCloseWaitsWhileTheTimeScaleIsZero) {
    CountingDialog* d = Open(DialogType::Setting);
    int calls = 0;
    d->onClickCloseCallback = [&] { ++calls; };
    Time::SetTimeScale(0);
    d->OnClose(d->canvasGroup.get());
    // Ten times the length of the animation, yet nothing may move.
    UiFrames::StepSeconds(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Overlays(), 1u);
    Time::SetTimeScale(1);
    // Twelve frames at normal speed, enough for the whole 0.3 s from the start.
    UiFrames::StepSeconds(0.4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Overlays(), 0u);
}

TEST_F(DialogTest, OkAndCancelReportTheirResultAndRemoveTheDialog) {
    for (auto [close, expected] :
         {std::pair{&AbstractDialog::OnOk, AbstractDialog::DialogResult::OK},
          std::pair{&AbstractDialog::OnCancel, AbstractDialog::DialogResult::Cancel}}) {
        CountingDialog* d = Open(DialogType::Setting);
        std::vector<AbstractDialog::DialogResult> results;
        // The chosen method is called twice with no frame between, so the dialog still exists for
        // the second call. That call must report nothing, leaving a single result.
        d->FixDialog = [&](AbstractDialog::DialogResult r) { results.push_back(r); };
        (d->*close)();
        (d->*close)();
        UiFrames::Step();
        EXPECT_EQ(results, std::vector{expected});
        EXPECT_EQ(Overlays(), 0u);
    }
}

TEST_F(DialogTest, OverlayClickReachesOnlyDialogsThatHookedIt) {
    CountingDialog* pause = Open(DialogType::Pause);  // does not hook its overlay
    GameObject* pauseOverlay = pause->gameObject().parent();
    UiFrames::Click(pauseOverlay);
    EXPECT_EQ(pause->closeRequests, 0);

    // Opens above the pause dialog, which stays open, so two overlays now lie under the same
    // point.
    CountingDialog* setting = Open(DialogType::Setting);
    // A point of the overlay outside the dialog's panel.
    Vector2 corner{40, 40};
    Input::FeedPointer(Input::PointerPhase::Down, corner);
    UiFrames::Step();
    Input::FeedPointer(Input::PointerPhase::Up, corner);
    UiFrames::Step();
    // InitDialog tied this overlay's click to OnClickCloseButton, which does the counting.
    EXPECT_EQ(setting->closeRequests, 1);
    EXPECT_EQ(pause->closeRequests, 0);  // the top overlay took the click
}

}  // namespace
