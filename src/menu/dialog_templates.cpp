#include "menu/dialog_templates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gameplay/stage_layout.h"
#include "menu/help_dialog_mng.h"
#include "menu/help_pictures.h"
#include "menu/message2_dialog_mng.h"
#include "menu/message_dialog_mng.h"
#include "menu/pause_dialog_mng.h"
#include "platform/ui/ui_scroll.h"
#include "ui/background_template.h"
#include "ui/dialog_parts.h"
#include "ui/ui_builder.h"

namespace {
using namespace UiTheme;
using DialogParts::PanelWithGroup;
using DialogParts::Root;
using DialogParts::Title;

// Sizes the help steps to their texts: one font size for all of them, the
// largest that lets every step fit the viewport unscrolled (down to a
// readable minimum, below which the steps scroll), and each row as tall as
// its text. Runs again whenever a text or the viewport changes (a new language).
class HelpStepsLayout : public Component {
public:
    static constexpr float MAX_SIZE = BODY_SIZE, MIN_SIZE = 36;
    static constexpr float ROW_MIN = 110, ROW_PADDING = 24;  // rows with no picture

    struct Step {
        Ref<Text> body;       // stretched over its row, which the stack places
        float minHeight = 0;  // what its number and picture need
    };
    Ref<RectTransform> viewport;
    Ref<VerticalLayoutGroup> stack;
    std::vector<Step> steps;
    float fixedHeight = 0;       // rows of pictures, which keep their height
    Ref<GameObject> scrollHint;  // shown while the steps do not fit and scroll

    void LateUpdate() override {
        if (!viewport || !stack) return;
        std::string state = std::to_string(viewport->rect().height);
        for (const Step& s : steps) state += '\x1f' + (s.body ? s.body->text : std::string());
        if (state == _state) return;
        _state = state;
        float available = viewport->rect().height - stack->paddingTop - stack->paddingBottom - fixedHeight;
        auto rows = [&](float size) {
            std::vector<float> heights;
            for (const Step& s : steps) {
                Text* b = s.body.get();
                if (!b) continue;
                b->fontSize = size;
                float width = b->rectTransform()->rect().width;
                heights.push_back(std::max(s.minHeight, b->PreferredHeight(width) + ROW_PADDING));
            }
            return heights;
        };
        auto total = [&](const std::vector<float>& heights) {
            float sum = stack->spacing * std::max(0.0f, float(heights.size()) - 1);
            for (float h : heights) sum += h;
            return sum;
        };
        int lo = int(MIN_SIZE), hi = int(MAX_SIZE);
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (total(rows(float(mid))) <= available)
                lo = mid;
            else
                hi = mid - 1;
        }
        std::vector<float> heights = rows(float(lo));
        if (GameObject* hint = scrollHint.get()) hint->SetActive(total(heights) > available);
        size_t i = 0;
        for (const Step& s : steps)
            if (Text* b = s.body.get())
                b->gameObject().parent()->GetComponent<RectTransform>()->sizeDelta.y = heights[i++];
        stack->Arrange();
    }

private:
    std::string _state;
};

void MessageBody(GameObject& panel, Ref<GameObject>& messageText, Vector2 size, Vector2 pos) {
    Text* t = UiBuild::Label(panel, "messageText", "", size, pos, BODY_SIZE + 4, INK);
    messageText = Ref<GameObject>(&t->gameObject());
}
}  // namespace

TemplateRef MakePauseDialogTemplate() {
    return std::make_shared<Template>("PauseDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<PauseDialogMng>();
        constexpr float H = 920;
        GameObject& panel = PanelWithGroup(root, {860, H}, dialog->canvasGroup);
        Title(panel, "Pause", H);
        Text* hint =
            UiBuild::Label(panel, "textPauseHint", "PauseHint", {720, 90}, {0, H / 2 - 215}, 42, INK_SOFT);
        hint->wrap = true;
        Vector2 size{640, 150};
        dialog->continueCustomButton =
            UiBuild::Button(panel, "continueCustomButton", "Continue", GREEN, size, {0, 70});
        dialog->helpCustomButton =
            UiBuild::Button(panel, "helpCustomButton", "Help", ORANGE, size, {0, -110});
        dialog->quitCustomButton = UiBuild::Button(panel, "quitCustomButton", "Quit", RED, size, {0, -290});
    });
}

TemplateRef MakeHelpDialogTemplate() {
    return std::make_shared<Template>("HelpDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<HelpDialogMng>();
        // The panel spans the safe area's height less margins, title at its
        // top and close button at its bottom; the top one clears the round's
        // banner strip, which is up whenever help opens.
        constexpr float W = 960, TOP_MARGIN = StageLayout::BANNER_BAND + 20, BOTTOM_MARGIN = 50;
        GameObject& panel = PanelWithGroup(root, {W, 0}, dialog->canvasGroup);
        RectTransform* panelRt = panel.GetComponent<RectTransform>();
        panelRt->SetAnchors({0.5f, 0}, {0.5f, 1});
        panelRt->sizeDelta = {W, -(TOP_MARGIN + BOTTOM_MARGIN)};
        panelRt->anchoredPosition = {0, (BOTTOM_MARGIN - TOP_MARGIN) / 2};
        Text* title = UiBuild::Label(panel, "textTitle", "HelpTitle", {700, 120}, {0, -110}, TITLE_SIZE, INK,
                                     HELP_TABLE);
        title->bold = true;
        RectTransform* titleRt = title->GetComponent<RectTransform>();
        titleRt->anchorMin = titleRt->anchorMax = {0.5f, 1};

        // One numbered step per paragraph, stacked from the top; where the
        // safe area is short they scroll between the title and the button.
        RectTransform* viewport = UiBuild::Stretched(panel, "stepsViewport", 40, 230, 40, 190);
        // Texts and pictures take no hits: this clear surface lets a drag that
        // starts on them reach the scroll.
        viewport->gameObject().AddComponent<Image>()->color = Color::Clear();
        RectTransform* steps = UiBuild::Rect(viewport->gameObject(), "steps", {W - 80, 0});
        steps->anchorMin = steps->anchorMax = {0.5f, 1};
        steps->pivot = {0.5f, 1};
        auto* stack = steps->gameObject().AddComponent<VerticalLayoutGroup>();
        stack->spacing = 22;
        stack->paddingTop = 10;
        auto* scroll = viewport->gameObject().AddComponent<ScrollRect>();
        scroll->content = Ref<RectTransform>(steps);
        auto* fit = steps->gameObject().AddComponent<HelpStepsLayout>();
        fit->viewport = Ref<RectTransform>(viewport);
        fit->stack = Ref<VerticalLayoutGroup>(stack);
        const char* keys[] = {"HelpDrag",   "HelpMerge",  "HelpChain",   "HelpScore",
                              "HelpChange", "HelpRotate", "HelpGameOver"};
        const Color dots[] = {BLUE, GREEN, ORANGE, RED, BLUE, GREEN, RED};
        int i = 0;
        for (const char* key : keys) {
            using HelpPictures::TILE;
            RectTransform* row =
                UiBuild::Rect(steps->gameObject(), std::string("row") + key, {0, HelpStepsLayout::ROW_MIN});
            RectTransform* picture = HelpPictures::Step(row->gameObject(), key);
            // The number sits on the picture's corner; the text starts past the
            // pictures' column in every row, so the steps line up.
            constexpr float DOT = 56, DOT_INSET = 10, TEXT_LEFT = HelpPictures::TILE_LEFT + TILE.x + 18;
            Image* dot = UiBuild::Panel(row->gameObject(), "dot", {DOT, DOT}, {}, dots[i], DOT / 2);
            dot->outlineColor = Color::White();
            dot->outlineWidth = 4;
            RectTransform* dotRt = dot->rectTransform();
            dotRt->anchorMin = dotRt->anchorMax = {0, 0.5f};
            dotRt->anchoredPosition = {HelpPictures::TILE_LEFT + DOT_INSET,
                                       picture ? TILE.y / 2 - DOT_INSET : 0};
            Text* n =
                UiBuild::Rect(dot->gameObject(), "number", {DOT, DOT})->gameObject().AddComponent<Text>();
            n->text = std::to_string(++i);
            n->fontSize = 36;
            n->bold = true;
            n->color = Color::White();
            Text* body = UiBuild::Label(row->gameObject(), key, key, {0, 0}, {}, BODY_SIZE, INK, HELP_TABLE);
            body->alignment = TextAnchor::MiddleLeft;
            body->GetComponent<RectTransform>()->Stretch(TEXT_LEFT, 0, 0, 0);
            // Room for the number's overhang above and below the picture.
            float minHeight = picture ? TILE.y + 2 * (DOT / 2 - DOT_INSET) + 4 : HelpStepsLayout::ROW_MIN;
            fit->steps.push_back({Ref<Text>(body), minHeight});
            if (std::string_view(key) == "HelpChain")
                fit->fixedHeight += HelpPictures::Chain(steps->gameObject(), W - 80) + stack->spacing;
        }
        // A chevron at the foot of the steps: more below.
        Image* hint = UiBuild::Panel(panel, "scrollHint", {64, 40}, {}, Color::White(), 0);
        hint->outlineWidth = 0;
        hint->raycastTarget = false;
        hint->sprite = Sprite::FromSvg(
            "help_scroll_hint",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="40"><path d="M8 8 L32 30 L56 8" )"
            R"(stroke="#b07a3a" stroke-width="9" fill="none" stroke-linecap="round" stroke-linejoin="round"/></svg>)",
            {64, 40});
        RectTransform* hintRt = hint->rectTransform();
        hintRt->anchorMin = hintRt->anchorMax = {0.5f, 0};
        hintRt->anchoredPosition = {0, 205};
        hint->gameObject().SetActive(false);
        fit->scrollHint = Ref<GameObject>(&hint->gameObject());
        dialog->closeCustomButton =
            UiBuild::Button(panel, "closeCustomButton", "Close", GREEN, {520, 140}, {0, 120});
        RectTransform* closeRt = dialog->closeCustomButton->GetComponent<RectTransform>();
        closeRt->anchorMin = closeRt->anchorMax = {0.5f, 0};
    });
}

TemplateRef MakeMessageDialogTemplate() {
    return std::make_shared<Template>("MessageDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<MessageDialogMng>();
        constexpr float W = 860, H = 720;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        MessageBody(panel, dialog->messageText, {740, 360}, {0, 70});
        dialog->closeCustomButton = DialogParts::CornerCloseButton(panel, {W, H});
        dialog->okCustomButton =
            UiBuild::Button(panel, "okCustomButton", "OK", GREEN, {480, 140}, {0, -H / 2 + 120});
    });
}

TemplateRef MakeMessage2DialogTemplate() {
    return std::make_shared<Template>("Message2DialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<Message2DialogMng>();
        constexpr float W = 860, H = 760;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        MessageBody(panel, dialog->messageText, {740, 380}, {0, 80});
        dialog->closeCustomButton = DialogParts::CornerCloseButton(panel, {W, H});
        dialog->cancelCustomButton =
            UiBuild::Button(panel, "cancelCustomButton", "Cancel", GREY, {340, 140}, {-190, -H / 2 + 120});
        dialog->okCustomButton =
            UiBuild::Button(panel, "okCustomButton", "OK", GREEN, {340, 140}, {190, -H / 2 + 120});
    });
}
