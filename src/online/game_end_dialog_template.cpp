/*
 * Builds the object tree of the round's result dialog and ties it to the fields of
 * GameEndDialogMng. The builder adds the dialog component first, since the parts that follow are
 * stored in its fields, then lays out the panel from the title down to the buttons. It writes no
 * score and hooks up no button: InitDialog and the tasks it starts do both through those fields.
 */
#include "online/game_end_dialog_template.h"

#include <string>

#include "online/game_end_dialog_mng.h"
#include "ui/dialog_parts.h"
#include "ui/ui_builder.h"

namespace {
using namespace UiTheme;

// Positions inside the panel count from its centre, so it reaches from -720 to 720 in height. The
// lowest buttons end at -645 - 60 = -705, which leaves 15 units before the edge.
constexpr float W = 880, H = 1440;

// A label whose text the dialog writes: no localisation binding to overwrite it.
Text* Value(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos, float fontSize) {
    Text* t = UiBuild::Rect(parent, name, size, pos)->gameObject().AddComponent<Text>();
    // The dash remains wherever the dialog has nothing to write: with two scores today, the third
    // place still shows it.
    t->text = GameEndDialogMng::NO_SCORE_TEXT;
    t->fontSize = fontSize;
    t->bold = true;
    t->color = INK;
    return t;
}

Text* Caption(GameObject& parent, std::string_view name, std::string_view key, Vector2 pos) {
    return UiBuild::Label(parent, name, key, {W - 120, 70}, pos, 46, INK_SOFT);
}

// One of today's three places: a numbered badge and the score beside it.
Ref<Text> PlaceRow(GameObject& parent, int place, Color badge, float y) {
    std::string n = std::to_string(place);
    // The badge covers -270 to -190 and the score box -150 to 270, so both stay inside the row's
    // half width of 280.
    RectTransform* row = UiBuild::Rect(parent, "rowScoreRank" + n, {560, 96}, {0, y});
    Image* dot = UiBuild::Panel(row->gameObject(), "badge", {80, 80}, {-230, 0}, badge, 40);
    dot->outlineWidth = 0;
    Text* number = UiBuild::Rect(dot->gameObject(), "number", {80, 80})->gameObject().AddComponent<Text>();
    number->text = n;
    number->fontSize = 46;
    number->bold = true;
    number->color = Color::White();
    Text* score = Value(row->gameObject(), "textScoreRank" + n, {420, 96}, {60, 0}, 64);
    score->alignment = TextAnchor::MiddleRight;
    return Ref<Text>(score);
}
}  // namespace

TemplateRef MakeGameEndDialogTemplate() {
    return std::make_shared<Template>("GameEndDialogMng", [](GameObject& root) {
        auto* dialog = DialogParts::Root(root).AddComponent<GameEndDialogMng>();
        // OnClickShareSnsButton goes through this reference and does nothing when it is empty.
        dialog->shareController = Ref<ShareController>(root.AddComponent<ShareController>());
        // Open() fades and scales the object of this group, and the ways out hand the same group
        // to OnClose.
        GameObject& panel = DialogParts::PanelWithGroup(root, {W, H}, dialog->canvasGroup);

        dialog->closeCustomButton = DialogParts::CornerCloseButton(panel, {W, H});
        Text* title =
            UiBuild::Label(panel, "textTitle", "GameEndTitle", {640, 120}, {0, H / 2 - 130}, TITLE_SIZE, INK);
        title->bold = true;

        Caption(panel, "textCaptionScore", "GameEndScore", {0, 440});
        dialog->textNowScore = Ref<Text>(Value(panel, "textNowScore", {W - 120, 170}, {0, 330}, 150));
        dialog->textNowScore->color = ORANGE;
        dialog->textNowScore->outlineColor = {0, 0, 0, 0.15f};
        dialog->textNowScore->outlineWidth = 4;

        // The three rows are children of this box and count from its centre. Centres 110 apart at
        // a height of 96 leave 14 between rows, and the lowest ends at -150 - 48 = -198, above the
        // box's edge at -220.
        Image* today = UiBuild::Panel(panel, "todayBest", {W - 120, 440}, {0, 0}, Color::Hex(0xFDEBCB), 40);
        today->outlineWidth = 0;
        Caption(today->gameObject(), "textCaptionToday", "GameEndTodayBest", {0, 165});
        dialog->textScoreRank1 = PlaceRow(today->gameObject(), 1, ORANGE, 70);
        dialog->textScoreRank2 = PlaceRow(today->gameObject(), 2, GREY, -40);
        dialog->textScoreRank3 = PlaceRow(today->gameObject(), 3, Color::Hex(0xC98A5A), -150);

        RectTransform* best = UiBuild::Rect(panel, "rowPersonalRecord", {W - 120, 100}, {0, -270});
        Text* bestCaption = UiBuild::Label(best->gameObject(), "textCaptionBest", "GameEndBest", {400, 100},
                                           {-180, 0}, 50, INK);
        bestCaption->alignment = TextAnchor::MiddleLeft;
        // Takes the caption's place when the round beat the best.
        Text* newBest = UiBuild::Label(best->gameObject(), "textNewBest", "GameEndNewBest", {400, 100},
                                       {-180, 0}, 50, ORANGE);
        newBest->alignment = TextAnchor::MiddleLeft;
        newBest->bold = true;
        // Starts hidden on the same spot as the caption. ShowNewBest turns this label on and the
        // caption off, so the two texts are not drawn over each other.
        newBest->gameObject().SetActive(false);
        dialog->textCaptionBest = Ref<Text>(bestCaption);
        dialog->textNewBest = Ref<Text>(newBest);
        Text* bestValue = Value(best->gameObject(), "textPersonalRecordScore", {300, 100}, {230, 0}, 64);
        bestValue->alignment = TextAnchor::MiddleRight;
        dialog->textPersonalRecordScore = Ref<Text>(bestValue);
        // Must stay a child of the best row, because ShowNewBest pulses the crown's parent. It
        // covers -15 to 75 and the score box begins at 230 - 150 = 80, so a long score does not
        // run under it.
        RectTransform* crown = UiBuild::Rect(best->gameObject(), "newBestCrown", {90, 90}, {30, 8});
        auto* crownImage = crown->gameObject().AddComponent<Image>();
        crownImage->sprite = Sprite::Load("sprites/ui/crown.svg");
        crownImage->raycastTarget = false;
        crown->gameObject().SetActive(false);
        dialog->newBestCrown = Ref<Image>(crownImage);

        RectTransform* rank = UiBuild::Rect(panel, "rowScoreRank", {W - 120, 100}, {0, -370});
        Text* rankCaption = UiBuild::Label(rank->gameObject(), "textCaptionRank", "GameEndTodayRank",
                                           {400, 100}, {-180, 0}, 50, INK);
        rankCaption->alignment = TextAnchor::MiddleLeft;
        // Shows the dash until GetTodayRank succeeds and the server reports data of the player for
        // today.
        Text* rankValue = Value(rank->gameObject(), "textScoreRank", {300, 100}, {230, 0}, 64);
        rankValue->alignment = TextAnchor::MiddleRight;
        rankValue->color = ORANGE;
        dialog->textScoreRank = Ref<Text>(rankValue);

        Vector2 size{640, 140};
        dialog->retryButton = UiBuild::Button(panel, "retryButton", "Retry", GREEN, size, {0, -500});
        // Two buttons of 310 centred at -165 and 165 cover -320 to -10 and 10 to 320: together as
        // wide as the retry button above, with a gap of 20.
        Vector2 half{310, 120};
        dialog->homeButton = UiBuild::Button(panel, "homeButton", "Home", BLUE, half, {-165, -645});
        dialog->snsButton = UiBuild::Button(panel, "snsButton", "Share", ORANGE, half, {165, -645});
    });
}
