#pragma once
// Closes every round: the round's score, today's three best own scores, the
// best score and today's rank from the ranking server. It sends the score,
// adopts the id the server hands out, brings the interstitial or the banner,
// and offers retry, home, close and share.

#include <any>

#include "ads/share_controller.h"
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
    Ref<Text> textScoreRank;  // today's rank as an ordinal of the language (RankCaption)
    Ref<Text> textPersonalRecordScore;
    Ref<Text> textTotalPeople;  // nothing writes it
    Ref<Text> textScoreRank1;
    Ref<Text> textScoreRank2;
    Ref<Text> textScoreRank3;
    Ref<Text> textTranslationPiece;
    Ref<Text> textTranslationPeople;
    Ref<Text> textTranslationChallenge;
    Ref<CustomButton> retryButton;
    Ref<CustomButton> homeButton;
    Ref<CustomButton> snsButton;
    Ref<ShareController> shareController;
    Ref<Image> newBestCrown;  // beside the best score, shown when this round beat it
    Ref<Text> textCaptionBest;
    Ref<Text> textNewBest;  // "New best!", shown instead of the caption beside the crown

    GameEndDialogParam param;

    static constexpr const char* NO_SCORE_TEXT = "-";
    // The panel fades and grows in on real time, so the piece that ended the
    // round is seen (its ring drawn above the dim) before the panel covers it.
    static constexpr float OPEN_TIME = 0.8f;
    static constexpr float OPEN_SCALE = 0.9f;
    // Taps and keys do nothing this long after the dialog opens (real
    // seconds): a tap meant for the last drop must not skip the results.
    static constexpr float INPUT_GUARD_TIME = 0.6f;
    // An interstitial waits until the result has been seen this long (real
    // seconds); the new best's moment starts at the opening, so its first
    // second is never covered either.
    static constexpr float INTERSTITIAL_DELAY = 1.5f;
    static constexpr const char* ENDING_RING = "endingRing";

    void SetParameter(const GameEndDialogParam& inputParam) { param = inputParam; }
    bool SetDialogParam(const std::any& p) override;
    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    CustomButton* MainButton() override { return retryButton.get(); }
    void LateUpdate() override;

    void OnClickRetryButton();
    void OnClickHomeButton();
    void OnClickShareSnsButton();
    bool CheckNetwork() const;
    uint32_t ShownRank() const { return _shownRank; }
    // Today's rank when it is this round's own: the server ranks a player by
    // his best of the day, so a round below that best has none (0).
    uint32_t RoundRank() const;

protected:
    // The close button; the overlay is not hooked up, so a tap beside the panel keeps it open.
    void OnClickCloseButton() override;

private:
    Task SaveRecordAndGetResultInfo();
    Task GetTodayRank();
    void SetMyScoreRecord();
    void ShowBestScore();
    void ShowNewBest();
    void Open();
    void EndOpening();
    void RaiseEndingRing();
    void FollowEndingRing();
    Task ShowInterstitialWhenSeen();
    void ShowBannerAndSound();
    Tween _openFade, _openScale;
    Ref<Image> _ringAbove;  // the ending ring's copy above the dim, while the panel fades in

    // The interstitial closed: the music and the sound it held back.
    static void InterstitialActionCallBack();
    uint32_t _shownRank = 0;  // today's rank once the server told it, for the share text

    static void OnClickRetryButtonCallBack();
    static void OnClickHomeButtonCallBack();
    static void OnClickCloseCallBack();
};
