/*
 * Builds the object trees of the ranking and the defect report dialogs and stores their parts in
 * the dialogs' fields. Small helpers make the labels, pill toggles and input fields that the two
 * builders place. In each builder the dialog component comes first, because the later steps write
 * to it. The ranking tree starts without rows: it carries two further templates, one for a list's
 * parent and one for a row, from which the list can be filled. Creation order matters in the
 * report dialog, where three layers lie over one another.
 */
#include "online/online_dialog_templates.h"

#include <string>

#include "online/defect_report_dialog_mng.h"
#include "online/ranking_dialog_mng.h"
#include "platform/ui/ui_scroll.h"
#include "ui/dialog_parts.h"
#include "ui/toggle_info.h"
#include "ui/ui_builder.h"

namespace {
using namespace UiTheme;
using DialogParts::PanelWithGroup;
using DialogParts::Root;

constexpr Color GOLD = Color::Hex(0xF2C230);
constexpr Color SILVER = Color::Hex(0xB8BEC7);
constexpr Color BRONZE = Color::Hex(0xC98A5A);
constexpr Color FIELD = Color::Hex(0xFFFFFF);

// A label whose text the dialog writes.
Text* Value(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos, float fontSize,
            TextAnchor align = TextAnchor::MiddleCenter) {
    // Made without a localisation key, unlike UiBuild::Label, so no language binding competes with
    // the text the dialog writes.
    Text* t = UiBuild::Rect(parent, name, size, pos)->gameObject().AddComponent<Text>();
    t->fontSize = fontSize;
    t->color = INK;
    t->alignment = align;
    return t;
}

// A rounded image that takes no clicks of its own, for controls to sit on
// (a Panel would swallow the clicks meant for them).
Image* Face(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos, Color color, float radius) {
    // raycastTarget is left as the Image has it. Callers whose face is mere decoration, such as a
    // check mark or a medal, switch it off themselves.
    Image* image = UiBuild::Rect(parent, name, size, pos)->gameObject().AddComponent<Image>();
    image->color = color;
    image->cornerRadius = radius;
    return image;
}

// A pill toggle with a localised caption; its check mark fills it while on.
Toggle* MakeToggle(GameObject& parent, std::string_view name, std::string_view key, Vector2 size, Vector2 pos,
                   ToggleGroup* group) {
    // A radius of half the height rounds the ends fully: a toggle 110 high gets 55. The check mark
    // repeats size and radius so that it covers the pill exactly.
    Image* back = Face(parent, name, size, pos, Color::White(), size.y / 2);
    back->outlineColor = ORANGE;
    back->outlineWidth = 4;
    GameObject& o = back->gameObject();
    Image* mark = Face(o, "Checkmark", size, {}, ORANGE, size.y / 2);
    mark->raycastTarget = false;
    Text* caption = UiBuild::Label(o, "Label", key, {size.x - 30, size.y - 10}, {}, 44, ORANGE);
    caption->bold = true;
    auto* toggle = o.AddComponent<Toggle>();
    toggle->graphic = Ref<Graphic>(mark);
    // Callers fetch this component straight after and write rankType or period through it without
    // a null check, so a toggle must not leave here without one.
    o.AddComponent<ToggleInfo>();
    toggle->SetGroup(group);
    return toggle;
}

InputField* MakeField(GameObject& parent, std::string_view name, std::string_view placeholderKey,
                      Vector2 size, Vector2 pos, TextAnchor align) {
    Image* back = Face(parent, name, size, pos, FIELD, 28);
    back->outlineColor = PANEL_EDGE;
    back->outlineWidth = 4;
    GameObject& o = back->gameObject();
    auto* field = o.AddComponent<InputField>();
    Text* text = UiBuild::Stretched(o, "Text", 30, 16, 30, 16)->gameObject().AddComponent<Text>();
    text->fontSize = 50;
    text->color = INK;
    text->alignment = align;
    field->textComponent = Ref<Text>(text);
    Text* hint = UiBuild::Label(o, "Placeholder", placeholderKey, size, {}, 46, GREY);
    // Takes the same insets as the text object, and the same alignment below, so the hint stands
    // where the typed text will begin.
    hint->GetComponent<RectTransform>()->Stretch(30, 16, 30, 16);
    hint->alignment = align;
    field->placeholder = Ref<Graphic>(hint);
    return field;
}

TemplateRef MakeListParentTemplate() {
    return std::make_shared<Template>("listParent", [](GameObject& root) {
        root.layer = "UI";
        auto* rt = root.AddComponent<RectTransform>();
        // Anchored to the full width of the parent's top edge with the pivot there too: a zero
        // width delta means as wide as the parent, and added height extends downwards.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->sizeDelta = {0, 0};
        root.AddComponent<VerticalLayoutGroup>()->fitHeight = false;
    });
}

TemplateRef MakeRankRowTemplate() {
    return std::make_shared<Template>("RankListElement", [](GameObject& root) {
        root.layer = "UI";
        // The columns count from the row's centre: rank -385 to -275, name -250 to 130, value 135
        // to 385. They do not overlap, but name and value are only 5 apart, so widening one means
        // moving the other.
        root.AddComponent<RectTransform>()->sizeDelta = {0, 120};
        auto* row = root.AddComponent<RankListElement>();
        // At -58 and 4 high the line covers -60 to -56, the very bottom of a row 120 high.
        Face(root, "line", {800, 4}, {0, -58}, PANEL_EDGE, 2)->raycastTarget = false;
        const Color medals[] = {GOLD, SILVER, BRONZE};
        // Medals and fields are paired by index, so both arrays must keep the order first, second,
        // third place.
        Ref<GameObject>* slots[] = {&row->trophy1, &row->trophy2, &row->trophy3};
        for (int i = 0; i < 3; ++i) {
            Image* medal = Face(root, "trophy" + std::to_string(i + 1), {96, 96}, {-330, 0}, medals[i], 48);
            medal->raycastTarget = false;
            medal->outlineColor = {0, 0, 0, 0.15f};
            medal->outlineWidth = 4;
            // The three medals and the rank number share one centre at -330, so the medals start
            // hidden and a row without a medal shows only its number.
            medal->gameObject().SetActive(false);
            *slots[i] = Ref<GameObject>(&medal->gameObject());
        }
        row->textRank = Ref<Text>(Value(root, "textRank", {110, 100}, {-330, 0}, 50));
        row->textRank->bold = true;
        row->textName = Ref<Text>(Value(root, "textName", {380, 100}, {-60, 0}, 48, TextAnchor::MiddleLeft));
        row->textValue =
            Ref<Text>(Value(root, "textValue", {250, 100}, {260, 0}, 54, TextAnchor::MiddleRight));
        row->textValue->bold = true;
    });
}

}  // namespace

// The parts above the list have fixed heights and the list takes what is left of the panel. Moving
// a row near the list therefore also means changing the list's top inset.
TemplateRef MakeRankingDialogTemplate() {
    return std::make_shared<Template>("RankingDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<RankingDialogMng>();
        constexpr float W = 940, H = 2000;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        DialogParts::Title(panel, "RankingTitle", H, 640);
        dialog->closeCustomButton = DialogParts::CornerCloseButton(panel, {W, H});
        dialog->inputFieldName = Ref<InputField>(MakeField(panel, "inputFieldName", "NamePlaceholder",
                                                           {700, 120}, {0, 720}, TextAnchor::MiddleCenter));

        // Two toggles of 400 at -215 and 215 leave 30 between them and end at 415, inside the
        // panel's half width of 470.
        GameObject& rankTypes = UiBuild::Rect(panel, "toggleGroupRankType", {W, 120}, {0, 570})->gameObject();
        ToggleGroup* typeGroup = rankTypes.AddComponent<ToggleGroup>();
        dialog->toggleGroupRankType = Ref<ToggleGroup>(typeGroup);
        Toggle* online =
            MakeToggle(rankTypes, "toggleOnline", "RankingWorld", {400, 110}, {-215, 0}, typeGroup);
        online->gameObject().GetComponent<ToggleInfo>()->rankType = Consts::RankType::Online;
        // Preselects the world ranking without raising the change event, so building the tree sets
        // off no listener.
        online->SetIsOnWithoutNotify(true);
        Toggle* mine = MakeToggle(rankTypes, "toggleMySelf", "RankingMine", {400, 110}, {215, 0}, typeGroup);
        mine->gameObject().GetComponent<ToggleInfo>()->rankType = Consts::RankType::MySelf;

        GameObject& periods = UiBuild::Rect(panel, "toggleGroupPeriod", {W, 110}, {0, 430})->gameObject();
        ToggleGroup* periodGroup = periods.AddComponent<ToggleGroup>();
        dialog->toggleGroupPeriod = Ref<ToggleGroup>(periodGroup);
        struct P {
            const char* name;
            const char* key;
            Consts::Period period;
            float x;
        };
        // Each entry ties a toggle to the period it stands for, so the choice can be read from the
        // toggle's ToggleInfo. At a width of 270 and a step of 290 the gaps are 20.
        for (P p : {P{"toggleToday", "PeriodToday", Consts::Period::Today, -290},
                    P{"toggleMonth", "PeriodMonth", Consts::Period::Month, 0},
                    P{"toggleEntireDuration", "PeriodAll", Consts::Period::EntireDuration, 290}}) {
            Toggle* t = MakeToggle(periods, p.name, p.key, {270, 100}, {p.x, 0}, periodGroup);
            t->gameObject().GetComponent<ToggleInfo>()->period = p.period;
        }

        GameObject& myRank = UiBuild::Rect(panel, "myRankRoot", {W - 120, 100}, {0, 310})->gameObject();
        // The field holds the whole row, not just the number, so caption and value can be shown or
        // hidden together.
        dialog->myRankRoot = Ref<GameObject>(&myRank);
        Text* caption =
            UiBuild::Label(myRank, "textCaptionMyRank", "RankingMyRank", {440, 100}, {-200, 0}, 48, INK);
        caption->alignment = TextAnchor::MiddleLeft;
        dialog->textMyRank =
            Ref<Text>(Value(myRank, "textMyRank", {360, 100}, {240, 0}, 60, TextAnchor::MiddleRight));
        dialog->textMyRank->bold = true;
        dialog->textMyRank->color = ORANGE;

        Image* listBack = UiBuild::Panel(panel, "listBack", {W - 60, 0}, {}, Color::Hex(0xFDEBCB), 40);
        listBack->outlineWidth = 0;
        // The last inset is 1000 - 240 = 760 and puts the list's top edge at 240, just 20 below
        // the own-rank row, which ends at 310 - 50 = 260.
        listBack->GetComponent<RectTransform>()->Stretch(30, 40, 30, H / 2 - 240);
        RectTransform* viewport = UiBuild::Stretched(listBack->gameObject(), "scrollRect", 10, 10, 10, 10);
        // Widths narrow step by step: the panel's 940 leaves 880 for the back, 860 for the
        // viewport and 840 for the content, which still holds the rows' line of 800.
        RectTransform* content = UiBuild::Rect(viewport->gameObject(), "contentObj", {W - 100, 0});
        content->anchorMin = content->anchorMax = {0.5f, 1};
        // With anchor and pivot at the top, the content grows downwards and a longer list leaves
        // its first row in place.
        content->pivot = {0.5f, 1};
        auto* scroll = viewport->gameObject().AddComponent<ScrollRect>();
        scroll->content = Ref<RectTransform>(content);
        dialog->scrollRect = Ref<ScrollRect>(scroll);
        dialog->contentObj = Ref<GameObject>(&content->gameObject());
        // These are templates, not objects in the tree; rows exist only once something is made
        // from them.
        dialog->listParentTemplate = MakeListParentTemplate();
        dialog->listTemplate = MakeRankRowTemplate();
    });
}

TemplateRef MakeDefectReportDialogTemplate() {
    return std::make_shared<Template>("DefectReportDialogMng", [](GameObject& root) {
        auto* dialog = Root(root).AddComponent<DefectReportDialogMng>();
        constexpr float W = 880, H = 1300;
        GameObject& panel = PanelWithGroup(root, {W, H}, dialog->canvasGroup);
        DialogParts::Title(panel, "DefectReportTitle", H, 640);
        dialog->closeCustomButton = DialogParts::CornerCloseButton(panel, {W, H});
        InputField* field = MakeField(panel, "inputFieldName", "DefectReportPlaceholder", {760, 700}, {0, 40},
                                      TextAnchor::UpperLeft);
        // SendReport passes the text on uncut, so the length of a report is bounded here.
        field->characterLimit = 1000;
        dialog->inputFieldName = Ref<InputField>(field);
        dialog->sendCustomButton =
            UiBuild::Button(panel, "sendCustomButton", "Send", GREEN, {640, 150}, {0, -480});

        // Over the panel while a report is on its way: no second send, no cancel.
        Image* back = UiBuild::Panel(root, "rectBackScreen", {0, 0}, {}, Color{0, 0, 0, 0.01f}, 0);
        back->outlineWidth = 0;
        back->gameObject().SetActive(false);
        dialog->rectBackScreen = Ref<RectTransform>(back->GetComponent<RectTransform>());

        // Created after the back screen, which SendReport leaves switched on, so that the OK
        // button lies above it and still gets its taps. The panel is active here; OnFirstFrame
        // hides it until there is a result.
        Image* result = UiBuild::Panel(root, "sendRootObject", {760, 520});
        dialog->sendRootObject = Ref<GameObject>(&result->gameObject());
        // Has to be a localised label: ChangeSendPopupText swaps the entry of its binding and
        // changes nothing on a text without one. The key given here is replaced by the success or
        // failure key before the panel is shown.
        Text* message = UiBuild::Label(result->gameObject(), "sendMessageText", "SendSuccess", {660, 260},
                                       {0, 80}, BODY_SIZE + 4, INK);
        dialog->sendMessageText = Ref<Text>(message);
        dialog->okCustomButton =
            UiBuild::Button(result->gameObject(), "okCustomButton", "OK", GREEN, {480, 140}, {0, -160});
    });
}
