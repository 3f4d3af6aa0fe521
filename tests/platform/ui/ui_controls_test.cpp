/*
 * Checks the UI controls: toggles and their groups, slider, scroll view, vertical layout and text
 * field. Controls are built under one canvas and driven in two ways, through their setters and
 * through simulated pointer and text input that is handled frame by frame. Setters raise their
 * events before they return, so tests compare event logs right after the call. Fed text needs a
 * UiFrames::Step before its effect can be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_scroll.h"
#include "support/ui_frames.h"

namespace {

class UiControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = Scene::Get().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Builds a control of the asked type on a sized rectangle under the canvas. Controls share the
    // default position, so a test with several passes its own positions to keep them from
    // overlapping.
    template <class T>
    T* Make(const char* name, Vector2 size = {400, 100}, Vector2 pos = {}) {
        GameObject* o = Scene::Get().CreateObject(name, canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = pos;
        // The image is what a raycast hits; it gives the pointer something to land on.
        o->AddComponent<Image>();
        return o->AddComponent<T>();
    }
    GameObject* canvas = nullptr;
};

// Setting from code raises the event at once, inside the setter, only on a change.
TEST_F(UiControlsTest, ToggleAndSliderRaiseValueChangedFromCodeAtOnce) {
    auto* toggle = Make<Toggle>("toggle");
    auto* slider = Make<Slider>("slider", {400, 100}, {0, 300});
    std::vector<std::string> events;
    toggle->onValueChanged.AddListener([&](bool v) { events.push_back(v ? "on" : "off"); });
    // Logs the value in whole hundredths, so 0.25 reads "25" and a value clamped to 1 reads "100".
    slider->onValueChanged.AddListener([&](float v) { events.push_back(std::to_string(int(v * 100))); });

    toggle->SetIsOn(true);
    EXPECT_EQ(events, std::vector<std::string>{"on"});  // no frame needed
    toggle->SetIsOn(true);
    // Changes the state silently. The next call then finds the toggle already off and raises
    // nothing either, so neither line shows up in the log.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetIsOn(false);  // already off: nothing
    slider->SetValue(0.25f);
    slider->SetValue(0.25f);
    slider->SetValue(7);  // clamped to 1
    slider->SetValue(2);  // still 1: nothing
    slider->SetValueWithoutNotify(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"on", "25", "100"}));
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

// A handler that sets another control sees that control's handler run inside its own.
TEST_F(UiControlsTest, HandlersChainThroughSetters) {
    auto* toggle = Make<Toggle>("toggle");
    auto* slider = Make<Slider>("slider", {400, 100}, {0, 300});
    float remembered = 0.6f;
    slider->onValueChanged.AddListener([&](float v) { toggle->SetIsOn(v != 0); });
    // When switching off, the slider's value has to be remembered before it is set to 0, or the 0
    // itself would be remembered.
    toggle->onValueChanged.AddListener([&](bool on) {
        if (on)
            slider->SetValue(remembered);
        else
            remembered = slider->value(), slider->SetValue(0);
    });
    // The chain ends by itself: 0.3 switches the toggle on, its handler sets 0.6, and the slider's
    // handler asks for "on" again, which is no change and raises nothing.
    slider->SetValue(0.3f);  // on: the toggle's handler puts the slider at the remembered 0.6
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    toggle->SetIsOn(false);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_FLOAT_EQ(remembered, 0.6f);
}

// A listener that switches the control back: the listeners after it must not
// be told the value it replaced (a label would read "On" under an off switch).
TEST_F(UiControlsTest, AChangeInsideAListenerSupersedesTheOneBeingDelivered) {
    auto* toggle = Make<Toggle>("toggle");
    auto* slider = Make<Slider>("slider", {400, 100}, {0, 300});
    std::vector<bool> toggleSeen;
    std::vector<float> sliderSeen;
    // The inner call delivers false to both listeners before the outer delivery of true gets to
    // the second one. The outer delivery must then stop, so the second listener sees a single
    // false.
    toggle->onValueChanged.AddListener([&](bool on) {
        if (on) toggle->SetIsOn(false);  // nothing to come back to
    });
    toggle->onValueChanged.AddListener([&](bool on) { toggleSeen.push_back(on); });
    // 0.9 is replaced by 0.5 from within. The inner delivery passes the test here, since 0.5 is
    // not above 0.5, so it does not recurse again, and the second listener sees 0.5 alone.
    slider->onValueChanged.AddListener([&](float v) {
        if (v > 0.5f) slider->SetValue(0.5f);  // a cap
    });
    slider->onValueChanged.AddListener([&](float v) { sliderSeen.push_back(v); });

    toggle->SetIsOn(true);
    slider->SetValue(0.9f);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggleSeen, std::vector<bool>{false});
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(sliderSeen, std::vector<float>{0.5f});
}

TEST_F(UiControlsTest, ToggleGroupKeepsOneOnAndClicksCannotSwitchItOff) {
    auto* group = canvas->AddComponent<ToggleGroup>();
    Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        // Centers 300 apart with a width of 200 leave gaps between the toggles, so a click reaches
        // one of them.
        t[i] = Make<Toggle>("t", {200, 100}, {-300.0f + 300 * i, 0});
        t[i]->SetGroup(group);
    }
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i)
        t[i]->onValueChanged.AddListener(
            [&, i](bool v) { events.push_back(std::to_string(i) + (v ? "+" : "-")); });
    t[0]->SetIsOn(true);
    t[2]->SetIsOn(true);
    // The others switch off first, so the new one's listeners see the group settled.
    EXPECT_EQ(events, (std::vector<std::string>{"0+", "0-", "2+"}));
    ASSERT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[2]});

    UiFrames::Click(&t[2]->gameObject());  // the one on stays on
    EXPECT_TRUE(t[2]->isOn());
    // Clicking another toggle moves the choice: it goes on, and the group switches the old one
    // off.
    UiFrames::Click(&t[1]->gameObject());
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[1]});
    // With this set, a click on the toggle that is on may switch it off and leave the group with
    // none.
    group->allowSwitchOff = true;
    UiFrames::Click(&t[1]->gameObject());
    EXPECT_TRUE(group->ActiveToggles().empty());
}

TEST_F(UiControlsTest, CheckmarkShowsOnlyWhileOn) {
    auto* toggle = Make<Toggle>("toggle");
    GameObject* mark = Scene::Get().CreateObject("Checkmark", &toggle->gameObject());
    // The graphic is assigned before the first change, because it is the change of state that
    // turns it on or off.
    toggle->graphic = Ref<Graphic>(mark->AddComponent<Image>());
    toggle->SetIsOn(true);
    EXPECT_TRUE(toggle->graphic->enabled());
    toggle->SetIsOn(false);
    EXPECT_FALSE(toggle->graphic->enabled());
}

TEST_F(UiControlsTest, SliderFollowsThePointerAlongItsRect) {
    auto* slider = Make<Slider>("slider", {400, 100});
    UiFrames::Step();
    Rect r = slider->GetComponent<RectTransform>()->ScreenRect();
    // The points are fractions of the slider's screen rectangle, so the test does not depend on
    // the canvas scale. The value follows where the pointer is, 0.75, not the half width it has
    // travelled.
    UiFrames::Drag({r.x + r.width * 0.25f, r.center().y}, {r.x + r.width * 0.75f, r.center().y});
    EXPECT_NEAR(slider->value(), 0.75f, 0.01f);
    // The pointer leaves the rectangle, but the drag goes on and the value stops at 0.
    UiFrames::Drag({r.x + r.width * 0.5f, r.center().y}, {r.x - 500, r.center().y});  // past the end
    EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST_F(UiControlsTest, ScrollRectHoldsTheContentWithinItsEnds) {
    auto* scroll = Make<ScrollRect>("scroll", {600, 800});
    GameObject* content = Scene::Get().CreateObject("content", &scroll->gameObject());
    auto* rt = content->AddComponent<RectTransform>();
    // Anchored and pivoted at the top edge, the content lines up with the viewport's top when the
    // scroll position is 0.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {600, 2000};
    scroll->content = Ref<RectTransform>(rt);
    // Without inertia the content stays where the drag leaves it, so the position can be compared
    // right after the release.
    scroll->inertia = false;
    UiFrames::Step();
    Vector2 c = UiFrames::CenterOf(&scroll->gameObject());
    UiFrames::Drag(c, {c.x, c.y + 300});  // drag up: shows what is below
    EXPECT_NEAR(scroll->scrollY(), 300, 1);
    UiFrames::Drag(c, {c.x, c.y + 3000});
    EXPECT_FLOAT_EQ(scroll->scrollY(), 1200);  // content 2000 - viewport 800
    UiFrames::Drag(c, {c.x, c.y - 5000});
    EXPECT_FLOAT_EQ(scroll->scrollY(), 0);
    // 500 - 800 is negative, so there is no room to scroll and the request for 100 ends at 0.
    rt->sizeDelta.y = 500;  // shorter than the viewport: stays at the top
    scroll->SetScrollY(100);
    EXPECT_FLOAT_EQ(scroll->scrollY(), 0);
}

TEST_F(UiControlsTest, ScrollRectClipsContentOutsideItsViewport) {
    auto* scroll = Make<ScrollRect>("scroll", {600, 800});
    GameObject* content = Scene::Get().CreateObject("content", &scroll->gameObject());
    auto* rt = content->AddComponent<RectTransform>();
    rt->sizeDelta = {600, 2000};
    scroll->content = Ref<RectTransform>(rt);
    GameObject* row = Scene::Get().CreateObject("row", content);
    row->AddComponent<Image>();
    auto* rowRt = row->GetComponent<RectTransform>();
    rowRt->sizeDelta = {600, 100};
    rowRt->anchoredPosition = {0, -700};  // below the viewport's bottom edge
    UiFrames::Step();
    // Hit-testing stands in for visibility: a clipped row cannot be hit. The check only asks that
    // the hit is not the row, since something else may lie at that point.
    EXPECT_NE(EventSystem::RaycastTop(UiFrames::CenterOf(row)), row);
    rowRt->anchoredPosition = {0, 0};
    UiFrames::Step();
    EXPECT_EQ(EventSystem::RaycastTop(UiFrames::CenterOf(row)), row);
}

TEST_F(UiControlsTest, VerticalLayoutStacksActiveChildrenFromTheTop) {
    GameObject* o = Scene::Get().CreateObject("stack", canvas);
    o->AddComponent<RectTransform>();
    auto* stack = o->AddComponent<VerticalLayoutGroup>();
    stack->spacing = 10;
    stack->paddingTop = 5;
    std::vector<RectTransform*> rows;
    for (float h : {100.0f, 50.0f, 70.0f}) {
        auto* rt = Scene::Get().CreateObject("row", o)->AddComponent<RectTransform>();
        rt->sizeDelta = {0, h};
        rows.push_back(rt);
    }
    // A row that is switched off takes up neither its height nor a gap.
    rows[1]->gameObject().SetActive(false);
    stack->Arrange();
    EXPECT_FLOAT_EQ(rows[0]->anchoredPosition.y, -5);
    // Positions run downward from the top, so they are negative: padding 5, first row 100 and one
    // gap of 10 put the third row at -115.
    EXPECT_FLOAT_EQ(rows[2]->anchoredPosition.y, -115);
    // The stack also sets its own height to fit, here 185, with a gap between rows but none after
    // the last.
    EXPECT_FLOAT_EQ(o->GetComponent<RectTransform>()->sizeDelta.y, 5 + 100 + 10 + 70);
}

TEST_F(UiControlsTest, InputFieldTypesComposesLimitsAndEndsOnce) {
    auto* field = Make<InputField>("field");
    GameObject* label = Scene::Get().CreateObject("Text", &field->gameObject());
    field->textComponent = Ref<Text>(label->AddComponent<Text>());
    // The limit counts characters, not bytes. The Japanese characters used below take three bytes
    // each in UTF-8, so a byte limit of 5 would not even hold two.
    field->characterLimit = 5;
    std::vector<std::string> changed, ended;
    field->onValueChanged.AddListener([&](const std::string& s) { changed.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });

    Input::FeedText("ab");  // not focused: ignored
    UiFrames::Step();
    UiFrames::Click(&field->gameObject());
    ASSERT_TRUE(field->isFocused());
    // Text still being composed appears in the label but is not part of the value, so no change
    // event is raised for it.
    Input::FeedComposition("やま");
    UiFrames::Step();
    EXPECT_EQ(field->textComponent->text, "やま");  // shown while composing
    EXPECT_TRUE(changed.empty());
    Input::FeedText("山田");
    UiFrames::Step();
    // Two characters are already there and five more arrive, so only the first three fit.
    Input::FeedText("たろうです");  // cut at the limit, at a character boundary
    UiFrames::Step();
    EXPECT_EQ(field->text(), "山田たろう");
    // A backspace arrives as text and removes one whole character, not one byte.
    Input::FeedText("\b");
    UiFrames::Step();
    EXPECT_EQ(field->text(), "山田たろ");
    Input::FeedTextEnd();
    UiFrames::Step();
    EXPECT_FALSE(field->isFocused());
    // One entry for each real change of the value. The text fed before focus and the composition
    // leave no trace here.
    EXPECT_EQ(changed, (std::vector<std::string>{"山田", "山田たろう", "山田たろ"}));
    EXPECT_EQ(ended, std::vector<std::string>{"山田たろ"});

    field->SetText("x");  // from code: raises the change event, not the end of an edit
    EXPECT_EQ(changed.back(), "x");
    EXPECT_EQ(ended.size(), 1u);
    // The four-byte character counts as one, so a limit of 2 keeps it whole and drops the b. The
    // literal is split because a b right after \x92 would be read as another hex digit.
    EXPECT_EQ(InputField::Truncate("a\xF0\x9F\x8D\x92"
                                   "b",
                                   2),
              "a\xF0\x9F\x8D\x92");
}

TEST_F(UiControlsTest, InputFieldEndsTheEditOnAPressElsewhere) {
    auto* field = Make<InputField>("field");
    int ended = 0;
    field->onEndEdit.AddListener([&](const std::string&) { ++ended; });
    UiFrames::Click(&field->gameObject());
    ASSERT_TRUE(field->isFocused());
    // A drag of no length is a press and release on one spot, here near the screen's corner and
    // away from the field.
    UiFrames::Drag({20, 20}, {20, 20});
    EXPECT_FALSE(field->isFocused());
    // Losing focus this way must report the end of the edit once, not again on the release.
    EXPECT_EQ(ended, 1);
}

}  // namespace
