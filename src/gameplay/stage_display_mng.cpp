/*
 * Runs one round from set-up to end. InitDisplay resets the field and the physics world, starts
 * the recording and hooks up the buttons; each Update then turns the piece while rotate is held
 * and refreshes the danger line and the hint. Merges add to the score through UpdateScore, and
 * CheckGameOver leads to GameOver, which closes the recording, stores the results and opens the
 * end dialog. Host, managers and template parts may be missing; the steps that need them are then
 * skipped. A replay being played leaves GameOver before anything is stored.
 */
#include "gameplay/stage_display_mng.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "core/sound_effects.h"
#include "gameplay/fruits.h"
#include "gameplay/fruits_catalog.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/round_host.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"
#include "ui/canvas_mng.h"
#include "ui/custom_button.h"

void StageDisplayMng::OnCreate() {
    RegisterInstance(this);
}

void StageDisplayMng::RequestBanner() {
    if (RoundHost* host = RoundHost::Get()) host->ShowBanner();
}

void StageDisplayMng::InitDisplay() {
    RequestBanner();

    if (CanvasBackMng* back = CanvasBackMng::Instance.get())
        if (GameObject* box = back->box.get()) box->SetActive(true);
    Object2DMng* field = Object2DMng::Instance.get();
    if (field)
        if (GameObject* catcher = field->catcher.get()) catcher->SetActive(true);

    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->notAppOpendTarget.isNotPlayGame = false;

    ResetParameter();

    if (CustomButton* pause = buttonPause.get())
        pause->onPointerClickCallback = [this] { OnClickPauseButton(); };
    if (CustomButton* rotate = buttonRotation.get()) {
        rotate->onPointerDownCallback = [this] { OnClickRotaionButton(); };
        rotate->onPointerUpCallback = [this] { OnClickReleaseRotationButton(); };
    }
    if (CustomButton* change = buttonChangeFruits.get())
        change->onPointerClickCallback = [this] { OnClickChangeBlock(); };

    if (field) field->gameObject().SetActive(true);
    if (Camera* camera = Camera::main()) {
        Vector3 bottomLeft = camera->ScreenToWorldPoint({0, 0, 0});
        Vector3 topRight = camera->ScreenToWorldPoint({float(Screen::width()), float(Screen::height()), 0});
        float lineY = gameOverLine ? gameOverLine->transform.position().y : topRight.y;
        // From the screen's bottom edge to the game-over line. On the reference screen, 10.8 units
        // wide with its bottom at -13.2 and the line at 4.2, that is 10.8 * 17.4 = 187.92; without
        // a line the whole view counts.
        boxArea = (topRight.x - bottomLeft.x) * (lineY - bottomLeft.y);
    }

    // Every round starts from the same physics world, however many came before.
    Physics2D::Restart();
    // The last round's file goes first, so ReplayFile is null until this round ends. Begin has to
    // come before SetupTask, whose first pieces and SetChanges call belong to the recording it
    // opens.
    _replayFile.reset();
    if (!playingReplay) _replay.Begin();
    StartTask(SetupTask());
    if (GameObject* pill = rankRoot.get()) pill->SetActive(false);
    if (!playingReplay) StartTask(ShowTodayRank());
}

// Offline, before the first scored round and until the answer, the pill stays hidden.
Task StageDisplayMng::ShowTodayRank() {
    RoundHost* host = RoundHost::Get();
    if (!host || !host->CanFetchTodayRank()) co_return;
    co_await StartTask(host->FetchTodayRank());
    std::optional<uint32_t> rank = host->TodayRank();
    // The round plays on while the answer is awaited, and GameOver may have hidden the pill by
    // then; a late answer must not bring it back.
    if (endGame || !rank) co_return;
    if (Text* label = textRank.get()) label->text = std::to_string(*rank);
    if (GameObject* pill = rankRoot.get()) pill->SetActive(true);
}

// Settles the round's piece changes: a replay's preset wins, then a saved reward, and otherwise
// fruitsChangeNum stays as it was. SetChanges comes after that choice, so the recording holds the
// number really granted.
Task StageDisplayMng::SetupTask() {
    CreateNextFruits();
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (presetChangeNum > 0) {
        fruitsChangeNum = presetChangeNum;
        if (Text* label = textChangeFruitsNum.get()) label->text = std::to_string(fruitsChangeNum);
    } else if (data && data->fruitsNumInfo.restPlayNum >= 1) {
        fruitsChangeNum = Consts::ADS_BLOCK_CHANGE_NUM;
        if (Text* label = textChangeFruitsNum.get()) label->text = std::to_string(fruitsChangeNum);
        if (GameObject* root = lifeRoot.get())
            for (RectTransform* ui : root->GetComponentsInChildren<RectTransform>(true))
                if (GameObject* o = &ui->gameObject(); o != root && !o->activeSelf()) o->SetActive(true);
        // One round is taken off the stored count, not the one loaded at start:
        // another copy on the same data may have used some or earned more.
        SaveMng::Transact([] {
            CommonDataMng* d = CommonDataMng::Instance.get();
            if (d == nullptr) return;
            d->fruitsNumInfo = SaveMng::LoadClass<ChangeFruitsNumInfo>(Consts::SAVE_CHANGE_BLOCK_NUM_INFO);
            // A stored 2 becomes 1. The floor at 0 covers another copy having used the last one
            // between the check above and this load.
            d->fruitsNumInfo.restPlayNum = std::max(d->fruitsNumInfo.restPlayNum - 1, 0);
            SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, d->fruitsNumInfo);
        });
    }
    _replay.SetChanges(fruitsChangeNum);
    // Makes this a coroutine: with no co_await or co_return in its body, the function would have
    // to return a Task itself.
    co_await NextFrame{};
}

void StageDisplayMng::OnFirstFrame() {
    SetScoreText(0);
    if (Text* best = textBestScore.get()) {
        const CommonDataMng* data = CommonDataMng::Instance.get();
        best->text = std::to_string(data ? data->bestScore : 0u);
    }
    // Swells the catcher to 1.05 times its width and back without end, until ResetParameter or
    // GameOver kills the tween.
    if (Object2DMng* field = Object2DMng::Instance.get())
        if (GameObject* catcher = field->catcher.get())
            _catcherTween = Tweens::ScaleX(catcher, catcher->transform.localScale().x * 1.05f, 0.5f)
                                .SetLoops(-1, LoopType::Yoyo);
    RoundHost* host = RoundHost::Get();
    // Cleared before BannerTask starts, as that loop quits for good on a failure left from an
    // earlier round.
    if (host) host->SetBannerFailed(false);
    if (Image* avatar = imageAvatar.get()) {
        std::optional<Consts::FruitsType> chosen = host ? host->Avatar() : std::nullopt;
        avatar->gameObject().SetActive(chosen.has_value());
        if (chosen) avatar->sprite = Sprite::Load(FruitsCatalog::ArtPath(*chosen), {64, 64});
    }
    if (GameObject* hint = firstRoundHint.get())
        hint->SetActive(!SaveMng::Load(Consts::SAVE_FIRST_DROP_DONE, false));
    StartTask(BannerTask());
}

// Asks at once, then every waitTime seconds. The round's end and a failed load are noticed only on
// waking, so the task can outlast the round by up to one wait, but it asks for nothing more.
Task StageDisplayMng::BannerTask() {
    for (;;) {
        const RoundHost* host = RoundHost::Get();
        if (endGame || (host && host->BannerFailed())) co_return;
        Debug::Log("処理が実行されました！");
        RequestBanner();
        co_await Seconds(waitTime);
    }
}

void StageDisplayMng::Update() {
    _replay.Frame();
    if (_isButtonPressed)
        if (GameObject* piece = _currentFruits.get()) {
            // Scaled by the time step, so the turn follows how long the button is held and not the
            // frame rate.
            piece->transform.Rotate(-_rotationSpeed * Time::deltaTime());
            KeepAimLineVertical(piece);
        }
    UpdateDangerLine();
    UpdateFirstRoundHint();
}

void StageDisplayMng::UpdateFirstRoundHint() {
    GameObject* hint = firstRoundHint.get();
    if (!hint || !hint->activeSelf()) return;
    const GameObject* piece = _currentFruits.get();
    const Fruits* fruits = piece ? piece->GetComponent<Fruits>() : nullptr;
    if (!fruits || !fruits->IsReleaseTouch()) return;
    hint->SetActive(false);
    SaveMng::Save(Consts::SAVE_FIRST_DROP_DONE, true);
}

void StageDisplayMng::OnDestroy() {
    // The line belongs to the play field and outlives the round.
    GameObject* line = gameOverLine.get();
    if (!line) return;
    if (GameObject* glow = line->FindChild(DANGER_GLOW)) glow->SetActive(false);
    // Until UpdateDangerLine has taken the tint, _lineColor is only a default and must not be
    // written. The next round takes its resting tint from this line, so a white left from a pulse
    // would stay for good.
    if (auto* r = line->GetComponent<SpriteRenderer>(); r && _lineColorTaken) r->color = _lineColor;
}

void StageDisplayMng::KeepAimLineVertical(GameObject* piece) {
    const Fruits* fruits = piece->GetComponent<Fruits>();
    GameObject* guide = fruits ? fruits->line.get() : nullptr;
    if (!guide) return;
    // The guide is a child, so it turns with the piece; undo the turn so it
    // still points straight down from the piece's centre.
    float turn = piece->transform.rotation();
    float a = -turn * DEG2RAD;
    // Read once, before the guide is first moved, since a moved guide's y is no longer its full
    // distance; 0 stands for not read yet.
    float reach = _aimLineReach != 0 ? _aimLineReach : (_aimLineReach = guide->transform.localPosition().y);
    guide->transform.SetLocalRotation(-turn);
    // With a turn of 90 degrees, a is -90 degrees and the offset is (reach, 0); the piece's own
    // turn then carries it to (0, reach), where the guide hung before.
    guide->transform.SetLocalPosition({-std::sin(a) * reach, std::cos(a) * reach, 0});
}

// True when a piece that was let go and has collided has its top within the hanging piece's height
// of the line. With the line at 4.2 and a hanging piece 1.5 high, a top at 2.7 or more counts;
// with none hanging, the top must reach 4.2.
bool StageDisplayMng::DangerNear() {
    const GameObject* line = gameOverLine.get();
    const Object2DMng* field = Object2DMng::Instance.get();
    const GameObject* root = field ? field->fruitsRoot.get() : nullptr;
    if (!line || !root || !root->activeInHierarchy()) return false;
    float lineY = line->transform.position().y;
    const GameObject* current = _currentFruits.get();
    float reach = 0;  // a piece's height: the hanging one's
    if (current)
        if (const auto* r = current->GetComponent<SpriteRenderer>()) reach = 2 * r->bounds().extents.y;
    // The pieces are the play field's direct children: no walk through their parts.
    const std::vector<GameObject*>& pieces = root->children();
    // Ids are compared in order because _pieces[i] is read beside pieces[i] below, so even a mere
    // swap forces a new look-up.
    bool same = _pieces.size() == pieces.size();
    for (size_t i = 0; same && i < pieces.size(); ++i) same = _pieces[i].id == pieces[i]->GetInstanceId();
    if (!same) {
        _pieces.clear();
        for (const GameObject* piece : pieces)
            _pieces.push_back({piece->GetInstanceId(), piece->GetComponent<Fruits>(),
                               piece->GetComponent<SpriteRenderer>()});
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const GameObject* piece = pieces[i];
        const PieceParts& parts = _pieces[i];
        if (piece == current || !piece->activeSelf() || !parts.fruits || !parts.renderer) continue;
        if (!parts.fruits->IsReleaseTouch() || !parts.fruits->IsOnceCollied()) continue;
        if (parts.renderer->bounds().max().y >= lineY - reach && !piece->isPendingDestroy()) return true;
    }
    return false;
}

void StageDisplayMng::UpdateDangerLine() {
    GameObject* line = gameOverLine.get();
    auto* renderer = line ? line->GetComponent<SpriteRenderer>() : nullptr;
    if (!renderer) return;
    // Taken before this method first changes the tint; a later reading could catch the white of a
    // pulse.
    if (!_lineColorTaken) {
        _lineColor = renderer->color;
        _lineColorTaken = true;
    }
    _danger = !endGame && DangerNear();
    GameObject* glow = line->FindChild(DANGER_GLOW);
    if (!_danger) {
        renderer->color = _lineColor;
        if (glow) glow->SetActive(false);
        _dangerPhase = 0;
        return;
    }
    // Looked up by name on the line, which outlives the round, so a later round reuses the band
    // instead of adding another.
    if (!glow) {
        // A soft red band behind the dashes; the line itself is drawn darker
        // than its sprite only by tinting, so the band does the brightening.
        glow = Scene::Get().CreateObject(DANGER_GLOW, line);
        auto* band = glow->AddComponent<SpriteRenderer>();
        band->sprite = Sprite::Solid({renderer->sprite.size().x, DANGER_GLOW_HEIGHT});
        band->sortingOrder = renderer->sortingOrder - 1;
    }
    glow->SetActive(true);
    // Pulses twice a second on real time, so a pause does not freeze it mid-flash.
    _dangerPhase += Time::unscaledDeltaTime();
    Application::KeepFullRate();
    // 12.566 is about two full turns in radians, hence two beats a second. At phase 0.125 pulse is
    // 1, giving the band alpha 0.55 and thickness 1.6; at its lowest, 0, they are 0.2 and 1.
    float pulse = 0.5f + 0.5f * std::sin(_dangerPhase * 12.566f);
    renderer->color = {1, 1, 1, 1};
    if (auto* band = glow->GetComponent<SpriteRenderer>())
        band->color = {1, 0.3f, 0.2f, 0.2f + 0.35f * pulse};
    float thick = 1 + 0.6f * pulse;
    glow->transform.SetLocalScale({1, thick, 1});
}

int32_t StageDisplayMng::GetScore(Consts::FruitsType planetType) {
    // In kind order: a merge scores the value at the index of the kind it produces.
    static constexpr int32_t POINTS[Consts::FRUITS_TYPE_COUNT] = {
        Consts::SCORE_ASTEROID, Consts::SCORE_MOON,    Consts::SCORE_MARS,    Consts::SCORE_MERCURY,
        Consts::SCORE_VENUS,    Consts::SCORE_EARTH,   Consts::SCORE_NEPTUNE, Consts::SCORE_URANUS,
        Consts::SCORE_SATURN,   Consts::SCORE_JUPITER, Consts::SCORE_SUN};
    int k = int(planetType);
    // A kind outside the table scores 0 instead of reading past its ends.
    return k >= 0 && k < Consts::FRUITS_TYPE_COUNT ? POINTS[k] : 0;
}

void StageDisplayMng::UpdateScore(Consts::FruitsType planetType) {
    // Kept in _score and only shown by the label: reading the label back as 16 bits broke past 32767.
    _score += uint32_t(GetScore(planetType));
    Text* label = textScore.get();
    if (!label) return;
    label->text = std::to_string(_score);
    // The label may be gone before the first half of the pulse ends, so the callback holds a Ref
    // and a copy of the duration, and touches neither the stage nor a raw pointer.
    Ref<GameObject> target(&label->gameObject());
    float half = duration;
    Tweens::ScaleTo(&label->gameObject(), Vector3{1.1f, 1.1f, 1}, half).OnComplete([target, half] {
        if (GameObject* o = target.get()) Tweens::ScaleTo(o, Vector3{1, 1, 1}, half);
    });
}

// Compares the piece's position, not its top: at 4.2 on a line at 4.2 the round goes on. It also
// returns true for a round already over, where GameOver does nothing more.
bool StageDisplayMng::CheckGameOver() {
    GameObject* piece = _currentFruits.get();
    GameObject* line = gameOverLine.get();
    if (!piece || !line) return false;
    bool above = piece->transform.position().y > line->transform.position().y;
    if (above) GameOver();
    return above;
}

// Setting endGame first makes a further call return at once, so a round is counted and saved only
// once. Score and frame are taken right after, as later merges may still raise _score.
void StageDisplayMng::GameOver() {
    if (endGame) return;
    endGame = true;
    _endScore = _score;
    _endFrame = Time::frameCount();
    SoundEffects::Play(Consts::SE_GAME_OVER);
    HighlightEndingPiece();
    if (Object2DMng* field = Object2DMng::Instance.get()) field->ChangeRigidBodyTypeToKinematic();
    if (playingReplay) return;
    // An empty result leaves _replayFile null, which skips KeepReplay below and reaches the dialog
    // as null.
    if (std::vector<uint8_t> file = _replay.Finish(_score); !file.empty())
        _replayFile = std::make_shared<const std::vector<uint8_t>>(std::move(file));
    Debug::Log(
        "round over: score " + std::to_string(_score) +
        (_replayFile ? ", replay of " + std::to_string(_replayFile->size()) + " bytes" : ", no replay"));

    Debug::Log("InActiveUI start");
    if (GameObject* o = rankRoot.get()) o->SetActive(false);
    if (CustomButton* pause = buttonPause.get()) pause->gameObject().SetActive(false);
    if (CanvasBackMng* back = CanvasBackMng::Instance.get())
        if (GameObject* frame = back->adsFrame.get()) frame->SetActive(false);
    if (GameObject* o = videoAdRoot.get()) o->SetActive(false);

    if (_catcherTween) _catcherTween.Kill();
    uint16_t clearNum = 0;
    if (CommonDataMng* data = CommonDataMng::Instance.get()) {
        // The round counters only grow: they stop at the top instead of wrapping to 0.
        auto grown = [](uint16_t n) {
            return n == std::numeric_limits<uint16_t>::max() ? n : uint16_t(n + 1);
        };
        data->SetClearNum(grown(data->ClearNum()));
        data->SetClearStageNum(grown(data->ClearStageNum()));
        clearNum = data->ClearNum();
    }
    // The round's count, its unlocks and its score are stored together or not at all.
    SaveMng::Group([this] {
        UpdateUnlockInfo();
        SaveData();
    });
    RoundHost* host = RoundHost::Get();
    // Has to follow the group, where SaveData sets _bestBeforeRound. With an earlier best of 900,
    // a score of 950 is a new best and 900 is not.
    if (host && _replayFile) host->KeepReplay(*_replayFile, _score > _bestBeforeRound);
    Debug::Log("CommonDataMng.Instance.ClearNum: " + std::to_string(clearNum));
    if (host) host->DestroyBanner();

    GoToGameClearDialog();
}

void StageDisplayMng::HighlightEndingPiece() {
    GameObject* piece = _currentFruits.get();
    const auto* body = piece ? piece->GetComponent<SpriteRenderer>() : nullptr;
    if (!body) return;
    // A red ring behind the piece that beats while the dialog opens over it;
    // a child, so it goes with the piece when the field resets.
    GameObject* ring = Scene::Get().CreateObject(ENDING_HIGHLIGHT, piece);
    _endingHighlight = Ref<GameObject>(ring);
    auto* r = ring->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Load("sprites/stage/halo.svg", {1.5f, 1.5f});
    r->color = Color::Hex(0xFF3030);
    r->sortingOrder = 3;
    ring->transform.SetLocalScale({1, 1, 1});
    // Unscaled, so it keeps beating while game time stands still: 0.3 seconds out to 1.2 and 0.3
    // back.
    Tweens::ScaleTo(ring, 1.2f, 0.3f).SetUnscaled().SetLoops(-1, LoopType::Yoyo);
}

void StageDisplayMng::GoToGameClearDialog() {
    if (RoundHost* host = RoundHost::Get()) host->ShowRoundEnd(_score, _replayFile);
}

void StageDisplayMng::ResetParameter() {
    if (_catcherTween) _catcherTween.Kill();
    if (Object2DMng* field = Object2DMng::Instance.get()) field->ResetParam();
}

void StageDisplayMng::Retry() {
    // Has to come first, while the tween can still be reached through this object.
    ResetParameter();
    // Removes this object at once: nothing may touch it after this call.
    if (RoundHost* host = RoundHost::Get()) host->Retry();
}

void StageDisplayMng::OnClickChangeBlock() {
    // Noted before the tests, so refused presses are recorded too; in playback they meet the same
    // tests again.
    NoteInput(Replay::Input::Change);
    GameObject* piece = _currentFruits.get();
    Fruits* fruits = piece ? piece->GetComponent<Fruits>() : nullptr;
    // The button is off at 0; a replay's press must find it so too.
    if (!fruits || fruits->IsReleaseTouch() || fruitsChangeNum <= 0) return;
    isFruitsChange = true;
    CreateNextFruits();
    UpdateChangeFruitsTest(-1);
}

// Only sets a flag: Update does the turning, frame by frame, until the release clears it. Both
// ends of the hold are noted, so a replay can hold for the same frames.
void StageDisplayMng::OnClickRotaionButton() {
    NoteInput(Replay::Input::RotateDown);
    _isButtonPressed = true;
}

void StageDisplayMng::OnClickReleaseRotationButton() {
    NoteInput(Replay::Input::RotateUp);
    _isButtonPressed = false;
}

void StageDisplayMng::OnClickPauseButton() {
    Pause();
    if (RoundHost* host = RoundHost::Get()) host->ShowPause();
}

// Coming back (false) does not resume the round. One already paused or over is left alone, or the
// pause dialog would open a second time or over the round's end.
void StageDisplayMng::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus && !isPaused && !endGame) OnClickPauseButton();
}

// Writes the label alone and leaves _score as it is.
void StageDisplayMng::SetScoreText(int num) {
    if (Text* label = textScore.get()) label->text = std::to_string(num);
}
