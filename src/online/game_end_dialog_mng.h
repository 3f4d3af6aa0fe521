#pragma once
// Closes every round: the round's score, today's three best own scores and
// the best score, with retry (the next round at once), home and close. The
// ranking server's part (sending the score, today's rank, the player's id),
// sharing and the interstitial come with the ranking client.

#include <any>

#include "core/params.h"
#include "platform/scene/task.h"
#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

class GameEndDialogMng : public AbstractDialog {
public:
    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;  // the panel that the close animation shrinks
    Ref<Text> textNowScore;
    Ref<Text> textPersonalRecordScore;
    Ref<Text> textScoreRank1;
    Ref<Text> textScoreRank2;
    Ref<Text> textScoreRank3;
    Ref<CustomButton> retryButton;
    Ref<CustomButton> homeButton;

    GameEndDialogParam param;

    static constexpr const char* NO_SCORE_TEXT = "-";

    void SetParameter(const GameEndDialogParam& inputParam) { param = inputParam; }
    bool SetDialogParam(const std::any& p) override;
    void InitDialog() override;

    void OnClickRetryButton();
    void OnClickHomeButton();

protected:
    // The close button; the overlay is not hooked up, so a tap beside the panel keeps it open.
    void OnClickCloseButton() override;

private:
    Task SaveRecordAndGetResultInfo();
    void SetMyScoreRecord();

    // The interstitial closed: the music and the sound it held back.
    static void InterstitialActionCallBack();
    static void OnClickRetryButtonCallBack();
    static void OnClickHomeButtonCallBack();
    static void OnClickCloseCallBack();
};
