#include <gtest/gtest.h>

#include "platform/ui/localization.h"
#include "support/ui_frames.h"
#include "ui/hyper_link.h"
#include "ui/scroll_view_content_controller.h"
#include "ui/toggle_info.h"

namespace {

class TogglesAndScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Localization::LoadFromJson("en", R"({"StringTable": {"On": "On", "Off": "Off"}})");
        Localization::LoadFromJson("ja", R"({"StringTable": {"On": "オン", "Off": "オフ"}})");
        canvas = Scene::Get().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    GameObject* canvas = nullptr;
};

TEST_F(TogglesAndScrollTest, OnOffLabelFollowsTheToggleInTheSelectedLanguage) {
    GameObject* o = Scene::Get().CreateObject("toggleBgm", canvas);
    o->SetActive(false);
    o->AddComponent<RectTransform>();
    auto* toggle = o->AddComponent<Toggle>();
    GameObject* labelObject = Scene::Get().CreateObject("Label", o);
    auto* label = labelObject->AddComponent<Text>();
    labelObject->AddComponent<LocalizeStringEvent>();
    auto* onOff = o->AddComponent<ToggleOnOffTextChange>();
    onOff->toggle = Ref<Toggle>(toggle);
    onOff->text = Ref<Text>(label);

    onOff->ChangeText(true);  // before it has taken its binding: nothing
    EXPECT_EQ(label->text, "");
    o->SetActive(true);
    toggle->SetIsOn(true);
    EXPECT_EQ(label->text, "On");
    Localization::SetLocale("ja");
    EXPECT_EQ(label->text, "オン");
    toggle->SetIsOn(false);
    EXPECT_EQ(label->text, "オフ");
}

TEST_F(TogglesAndScrollTest, RankingToggleLabelIsWhiteWhenOnElseTheCheckmarkColour) {
    GameObject* o = Scene::Get().CreateObject("toggleToday", canvas);
    o->AddComponent<RectTransform>();
    auto* toggle = o->AddComponent<Toggle>();
    auto* info = o->AddComponent<ToggleInfo>();
    info->period = Consts::Period::Month;
    GameObject* mark = Scene::Get().CreateObject("Checkmark", o);
    Color markColor = Color::Hex(0xF4A340);
    mark->AddComponent<Image>()->color = markColor;
    auto* label = Scene::Get().CreateObject("Label", o)->AddComponent<Text>();
    UiFrames::Step();
    EXPECT_EQ(label->color, markColor);
    toggle->SetIsOn(true);
    EXPECT_EQ(label->color, Color::White());
    EXPECT_EQ(info->Period(), Consts::Period::Month);
}

// Content anchored at the viewport's bottom: y is held within [viewport - content, 0].
TEST_F(TogglesAndScrollTest, ScrollContentIsClampedToItsEnds) {
    struct Case {
        float contentHeight, y, expected;
    };
    const Case cases[] = {
        {2000, 50, 0},       // past the top end
        {2000, -500, -500},  // inside
        {2000, -1500, -1200},
        {300, 0, 500},  // shorter than the viewport: held at viewport - content, a positive value
    };
    for (const Case& c : cases) {
        GameObject* view = Scene::Get().CreateObject("ScrollView", canvas);
        auto* viewport = view->AddComponent<RectTransform>();
        viewport->sizeDelta = {600, 800};
        auto* content = Scene::Get().CreateObject("Content", view)->AddComponent<RectTransform>();
        content->sizeDelta = {600, c.contentHeight};
        auto* controller = view->AddComponent<ScrollViewContentController>();
        controller->contentRectTransform = Ref<RectTransform>(content);
        controller->viewportRectTransform = Ref<RectTransform>(viewport);
        UiFrames::Step();
        content->anchoredPosition = {7, c.y};
        UiFrames::Step();
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.expected) << c.contentHeight << " " << c.y;
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, 7);
        DestroyImmediate(view);
    }
}

TEST_F(TogglesAndScrollTest, HyperLinkFindsOnlyTheLinkUnderThePoint) {
    GameObject* o = Scene::Get().CreateObject("links", canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = {400, 200};
    o->AddComponent<Text>();
    auto* link = o->AddComponent<HyperLink>();
    link->links.push_back({"https://example.org/a", {0, 0.5f, 0.5f, 0.5f}});
    UiFrames::Step();
    Rect r = rt->ScreenRect();
    EXPECT_EQ(link->FindLink({r.x + 50, r.y + 150}).value_or(""), "https://example.org/a");
    EXPECT_FALSE(link->FindLink({r.x + 350, r.y + 50}).has_value());
    EXPECT_FALSE(link->FindLink({r.x - 10, r.y + 150}).has_value());
}

}  // namespace
