#pragma once
// The stage: one round of play. Sets up the play field, brings in each piece
// with its preview, runs the change, rotate and pause buttons, keeps the
// score, ends and closes the round.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/manager.h"
#include "gameplay/abstract_stage_display_mng.h"
#include "platform/scene/task.h"
#include "platform/tween/tween.h"

class SpriteRenderer;

class StageDisplayMng : public AbstractStageDisplayMng, public Manager<StageDisplayMng> {
public:
    // Template values.
    Ref<CustomButton> buttonPause;
    Ref<GameObject> gameOverLine;  // world y: the game-over height and the top of the play region
    Ref<Text> textScore;
    Ref<Text> textBestScore;
    Ref<Image> imageAvatar;  // the avatar the player chose on the home screen
    Ref<GameObject> rankRoot;  // the pill with today's rank, shown once the server tells it
    Ref<Text> textRank;
    Ref<GameObject> lifeRoot;  // markers of the extra change-piece uses
    Ref<GameObject> videoAdRoot;
    Ref<GameObject> firstRoundHint;  // "slide, then let go", until a first piece has ever dropped
    float waitTime = 30;             // seconds between banner requests
    float duration = 0.3f;           // each half of the score pulse
    // The round is a replay being played: its inputs come from the replay
    // alone (no live touch), and its end is neither counted, saved nor
    // recorded again.
    bool playingReplay = false;
    // > 0: the change button's uses at the start, as a replay gives them,
    // instead of what the saved rewards grant.
    int32_t presetChangeNum = 0;

    GameObject* GameOverLine() const { return gameOverLine.get(); }
    float LastDinosaurMaxY() const { return _lastDinosaurMaxY; }
    uint32_t Score() const { return _score; }
    // The score the round ended with (later merges of its last step no longer count).
    uint32_t EndScore() const { return _endScore; }
    int64_t EndFrame() const { return _endFrame; }  // Time::frameCount() of the round's end
    // The finished round's replay file; null until the round ends, or when none was taken.
    const std::shared_ptr<const std::vector<uint8_t>>& ReplayFile() const { return _replayFile; }
    // The best score before the round that just ended, once it is kept.
    uint32_t BestBeforeRound() const { return _bestBeforeRound; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void Update() override;
    void OnDestroy() override;
    // Sent to the background mid-round: pause, as the pause button does.
    void OnApplicationPause(bool pauseStatus) override;

    void InitDisplay();
    void UpdateScore(Consts::FruitsType planetType);
    static int32_t GetScore(Consts::FruitsType planetType);
    // Ends the round when the current piece is strictly above the game-over line.
    bool CheckGameOver();
    void GameOver();
    void GoToGameClearDialog();
    // The scene object name of the ring on the piece that ended the round.
    static constexpr const char* ENDING_HIGHLIGHT = "EndingHighlight";
    // That ring once the round has ended (null before, or once the field is reset).
    GameObject* EndingHighlight() const { return _endingHighlight.get(); }
    // True while a settled piece reaches within a piece's height of the
    // game-over line: the line then glows and pulses.
    bool IsDanger() const { return _danger; }
    static constexpr const char* DANGER_GLOW = "dangerGlow";
    static constexpr float DANGER_GLOW_HEIGHT = 0.3f;  // world units
    void ResetParameter();
    void Retry();
    void OnClickChangeBlock();
    void OnClickPauseButton();
    void OnClickRotaionButton();
    void OnClickReleaseRotationButton();
    void SetScoreText(int num);

    // End of round bookkeeping, with the round's score.
    void SaveData();
    void UpdateUnlockInfo();
    void CheckUnlockInfo();

private:
    Task SetupTask();
    Task BannerTask();
    Task ShowTodayRank();
    static void RequestBanner();
    void KeepAimLineVertical(GameObject* piece);
    bool DangerNear();
    void UpdateDangerLine();
    void UpdateFirstRoundHint();
    void HighlightEndingPiece();

    uint32_t _score = 0;
    uint32_t _endScore = 0;
    int64_t _endFrame = -1;
    std::shared_ptr<const std::vector<uint8_t>> _replayFile;
    uint32_t _bestBeforeRound = 0;
    float _lastDinosaurMaxY = 0;
    Tween _catcherTween;
    Ref<GameObject> _endingHighlight;
    float _aimLineReach = 0;
    bool _danger = false;
    bool _lineColorTaken = false;
    Color _lineColor;
    float _dangerPhase = 0;
    // The play field's pieces with the parts the danger test reads, looked
    // up again only when the pieces change (a component lives as long as
    // its object, and an object's id is never reused).
    struct PieceParts {
        ObjectId id = 0;
        const Fruits* fruits = nullptr;
        const SpriteRenderer* renderer = nullptr;
    };
    std::vector<PieceParts> _pieces;
};
