/*
 * Checks toggle labels, scroll limits and tappable links in text. The toggle tests change a toggle
 * or the language and read the label's text or colour; the scroll test moves the content and lets
 * a frame pull it back. For links, ParseTextLinks is tested alone first, then HyperLink is asked
 * about screen points that CentreOf computes from the glyphs the label really laid out. Those
 * points depend on a frame having run since the text last changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ui/localization.h"
#include "support/ui_frames.h"
#include "ui/hyper_link.h"
#include "ui/scroll_view_content_controller.h"
#include "ui/toggle_info.h"

namespace {

// Gives each test a canvas and an On/Off string table in two languages whose texts differ, so a
// label that misses a language change is caught.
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
    // Inactive during the wiring, so ToggleOnOffTextChange is not enabled before its toggle and
    // text references are set.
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
    // Only the language changes here; the toggle is not touched, so the label has to refresh from
    // the locale change alone.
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
    // No toggle change has happened yet, so this frame alone must give the label its off colour.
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
    // The viewport is 800 high, so content of 2000 may go down to 800 - 2000 = -1200, and -1500 is
    // raised to that. For content of 300 the lower limit is 500, above the upper limit of 0, and
    // the expected value shows that the lower limit wins.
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
        // Lets the controller run once before the position is set, so the clamping is tested on a
        // move made later, as a scroll would make it.
        UiFrames::Step();
        // The x of 7 is there to show that only y is clamped.
        content->anchoredPosition = {7, c.y};
        UiFrames::Step();
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.expected) << c.contentHeight << " " << c.y;
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, 7);
        DestroyImmediate(view);
    }
}

// The screen centre of the glyphs that show `words` in the label.
std::optional<Vector2> CentreOf(const Text& label, const std::string& words) {
    // Glyph offsets are compared with positions in the shown text, so the search runs there and
    // not in label.text, whose link marks would shift every later offset. Both are byte offsets,
    // which matters for the Japanese words. Only the first occurrence is used.
    std::string shown = ParseTextLinks(label.text).shown;
    size_t at = shown.find(words);
    if (at == std::string::npos) return std::nullopt;
    Rect box;
    bool any = false;
    for (const Text::Glyph& g : label.LaidOutGlyphs())
        if (g.begin >= at && g.begin < at + words.size()) {
            // The first matching glyph replaces the box outright; otherwise the union would start
            // from a rectangle that belongs to no glyph.
            if (!any) box = g.rect, any = true;
            float x0 = std::min(box.x, g.rect.x), y0 = std::min(box.y, g.rect.y);
            float x1 = std::max(box.xMax(), g.rect.xMax()), y1 = std::max(box.yMax(), g.rect.yMax());
            box = {x0, y0, x1 - x0, y1 - y0};
        }
    // The words can be in the text and still have no glyph laid out; the box means nothing then.
    if (!any) return std::nullopt;
    // Only the first line of a wrapped stretch: its first glyph's row.
    return label.transform().TransformPoint({box.x + 2, box.yMax() - 2, 0}).xy();
}

TEST(TextLinksTest, MarksAreTakenOutOfTheShownTextAndMalformedOnesStay) {
    LinkedText t = ParseTextLinks(R"(See <link="a">this</link> and <link="b">that</link>.)");
    EXPECT_EQ(t.shown, "See this and that.");
    // Fatal on purpose, because the lines below index both links.
    ASSERT_EQ(t.links.size(), 2u);
    EXPECT_EQ(t.links[0].id, "a");
    // Offsets count in the shown text and the end is exclusive: "this" runs from 4 to 8 and "that"
    // from 13 to 17.
    EXPECT_EQ(t.shown.substr(t.links[0].begin, t.links[0].end - t.links[0].begin), "this");
    EXPECT_EQ(t.shown.substr(t.links[1].begin, t.links[1].end - t.links[1].begin), "that");
    // A mark without its closing tag, an opening tag that is not properly ended, and text with no
    // mark at all: each must come back unchanged with no links.
    for (const char* bad : {R"(<link="a">open)", R"(<link="a" no close</link>)", "plain"}) {
        LinkedText b = ParseTextLinks(bad);
        EXPECT_EQ(b.shown, bad);
        EXPECT_TRUE(b.links.empty());
    }
}

// The link under a tap comes from where the label laid its words out: in
// another language, wrapped or aligned differently, the same words still
// open their address and the rest of the text opens nothing.
TEST_F(TogglesAndScrollTest, HyperLinkFindsTheLinkFromTheLabelsLaidOutWords) {
    GameObject* o = Scene::Get().CreateObject("links", canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = {700, 300};
    auto* label = o->AddComponent<Text>();
    label->fontSize = 40;
    // The tap at the end of each case goes through pointer input, so the label has to be a target
    // for raycasts.
    label->raycastTarget = true;
    auto* link = o->AddComponent<HyperLink>();
    struct Case {
        const char* text;
        const char* locale;
        TextAnchor alignment;
        const char* linked;  // words of the first link
        const char* plain;   // words outside any link
    };
    // Language, word order and alignment all differ between the cases, so a link area fixed to one
    // layout could not pass them all.
    const Case cases[] = {
        {R"(Read our <link="https://example.org/privacy">privacy policy</link> and the <link="https://example.org/terms">terms of service</link> before you play.)",
         "en", TextAnchor::MiddleCenter, "privacy policy", "Read"},
        {R"(Lisez notre <link="https://example.org/privacy">politique de confidentialité</link> et les <link="https://example.org/terms">conditions</link> avant de jouer.)",
         "fr", TextAnchor::UpperLeft, "politique", "Lisez"},
        {R"(プレイする前に<link="https://example.org/privacy">プライバシーポリシー</link>と<link="https://example.org/terms">利用規約</link>をお読みください。)",
         "ja", TextAnchor::LowerRight, "プライバシー", "プレイ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        label->text = c.text;
        label->locale = c.locale;
        label->alignment = c.alignment;
        // Runs a frame with the new text, locale and alignment before any glyph position is read.
        UiFrames::Step();
        auto linked = CentreOf(*label, c.linked);
        auto plain = CentreOf(*label, c.plain);
        ASSERT_TRUE(linked && plain) << "the label lays out its words";
        EXPECT_EQ(link->FindLink(*linked).value_or(""), "https://example.org/privacy");
        // Comparing with a std::string compares the characters; two const char pointers would
        // compare addresses. The French text has no "terms", so the result is empty there and the
        // check below is skipped.
        auto terms = CentreOf(*label, c.locale == std::string("ja") ? "利用規約" : "terms");
        if (c.locale != std::string("fr")) {
            ASSERT_TRUE(terms);
            EXPECT_EQ(link->FindLink(*terms).value_or(""), "https://example.org/terms");
        }
        EXPECT_FALSE(link->FindLink(*plain).has_value());
        Rect r = rt->ScreenRect();
        // A point 10 units left of the label, halfway up, must find nothing even though text lies
        // on nearby rows.
        EXPECT_FALSE(link->FindLink({r.x - 10, r.y + r.height / 2}).has_value());

        // A tap on the linked words opens the address.
        Debug::TakeLines();
        // Press and release land on the same point but in separate frames, so the input is handled
        // as a press followed by a release.
        Input::FeedPointer(Input::PointerPhase::Down, *linked);
        UiFrames::Step();
        Input::FeedPointer(Input::PointerPhase::Up, *linked);
        UiFrames::Step();
        // The log was taken just before the tap, so a line left by an earlier case cannot satisfy
        // this check.
        EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "OpenURL: https://example.org/privacy"));
    }
    // The same words without a mark open nothing.
    label->text = "Read our privacy policy.";
    // The label needs a new layout first, since CentreOf reads the glyphs of the text without
    // marks.
    UiFrames::Step();
    EXPECT_FALSE(link->FindLink(*CentreOf(*label, "privacy")).has_value());
}

}  // namespace
