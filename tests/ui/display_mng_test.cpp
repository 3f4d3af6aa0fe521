/*
 * Checks that GoTo on DisplayMng builds a stage under the front panel from its template, that
 * kinds and parameters it does not handle leave the panel empty, and that CanvasBackMng hides its
 * box when a frame runs. The fixture makes the panel and the manager afresh for each test.
 */
#include <gtest/gtest.h>

#include "support/dialog_scene.h"
#include "support/ui_frames.h"
#include "ui/canvas_mng.h"
#include "ui/display_mng.h"

namespace {

class DisplayMngTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panel = MakeFrontPanel();
        display = Scene::Get().CreateObject("Managers")->AddComponent<DisplayMng>();
        display->singleStageDisplayTemplate =
            std::make_shared<Template>("StageDisplayMng", [](GameObject& root) {
                root.AddComponent<RectTransform>()->Stretch();
                // A scale other than 1 lets a test tell that the template's own placement survives
                // being put under the panel.
                root.transform.SetLocalScale({0.5f, 0.5f, 1});
            });
    }
    GameObject* panel = nullptr;
    DisplayMng* display = nullptr;
};

TEST_F(DisplayMngTest, StageIsMadeUnderThePanelWithTheTemplatesNameAndPlacement) {
    GameObject* stage =
        display->GoTo(Consts::DisplayType::SingelStage, StageDisplayParam{Consts::StandSize::Normal});
    ASSERT_EQ(stage->parent(), panel);
    EXPECT_EQ(panel->children().back(), stage);
    EXPECT_EQ(stage->name, "StageDisplayMng");
    EXPECT_FLOAT_EQ(stage->transform.localScale().x, 0.5f);
}

TEST_F(DisplayMngTest, KindsAndParametersItDoesNotHandleShowNothing) {
    display->GoTo(Consts::DisplayType::SingelStage);  // needs its parameter
    GameObject* menu = display->GoTo(Consts::DisplayType::Menu, StageDisplayParam{});
    ASSERT_NE(menu, nullptr);
    GameObject* wrong = display->GoTo(Consts::DisplayType::SingelStage, 7);
    ASSERT_NE(wrong, nullptr);
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "InvalidCastException"));
    EXPECT_TRUE(panel->children().empty());
    // Counted while the empty answers still exist; one frame later exactly two objects must be
    // gone.
    size_t objects = Scene::Get().objectCount();
    UiFrames::Step();
    EXPECT_EQ(Scene::Get().objectCount(), objects - 2) << "the empty answers do not pile up";
}

TEST_F(DisplayMngTest, BoxIsHiddenOnTheBackCanvasFirstFrame) {
    GameObject* back = Scene::Get().CreateObject("CanvasBack");
    auto* mng = back->AddComponent<CanvasBackMng>();
    GameObject* box = Scene::Get().CreateObject("box", back);
    // The box is handed over after AddComponent, so the hiding cannot happen during creation and
    // is looked for only after a frame.
    mng->box = Ref<GameObject>(box);
    EXPECT_TRUE(box->activeSelf());
    UiFrames::Step();
    EXPECT_FALSE(box->activeSelf());
    EXPECT_EQ(CanvasBackMng::Instance.get(), mng);
}

}  // namespace
