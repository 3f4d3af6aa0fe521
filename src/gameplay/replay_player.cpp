/*
 * Rebuilds a recorded round and checks that it ends as the file says. Build sets up the world,
 * then each World::Tick brings two passes: BeforePhysics through the input hook and Update after
 * physics. The round begins in whichever pass it was recorded in, and both passes feed due events
 * from one shared queue to the stage. Verify drives the ticks with the recorded time steps, and
 * EndedAsRecorded compares the outcome.
 */
#include "gameplay/replay_player.h"

#include <time.h>

#include <nlohmann/json.hpp>

#include "core/consts.h"
#include "core/game_manager.h"
#include "gameplay/dinosaur_rotation.h"
#include "gameplay/fruits.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/play_field_builder.h"
#include "gameplay/stage_display_mng.h"
#include "gameplay/stage_layout.h"
#include "platform/render/render.h"
#include "platform/scene/random.h"
#include "platform/scene/time.h"
#include "platform/world/world.h"

namespace {

Fruits* CurrentPiece(StageDisplayMng* stage) {
    GameObject* piece = stage ? stage->CurrentFruits() : nullptr;
    return piece ? piece->GetComponent<Fruits>() : nullptr;
}

// Counts only this thread's processor time, so waiting does not use up the limit. Two readings can
// be subtracted only if both come from the same thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

ReplayPlayer* ReplayPlayer::Build(const Replay::Round& round) {
    World::Reset();
    Screen::SetSize(round.width, round.height);
    const float* a = round.safeArea;
    Rect safe{a[0], a[1], a[2], a[3]};
    Screen::SetSafeArea(safe);
    // What the game manager sets at start; the drag's gain depends on it.
    Application::SetTargetFrameRate(GameManager::TARGET_FRAME_RATE);

    Scene& scene = Scene::Get();
    auto* player = scene.CreateObject("ReplayPlayer")->AddComponent<ReplayPlayer>();
    // A copy of its own, so the caller's round need not outlive this call.
    player->_round = round;
    StageLayout::View view = StageLayout::ComputeView(round.width, round.height, safe);
    PlayFieldBuilder::BuildCamera(view);
    PlayFieldBuilder::BuildPlayField(view);
    // The field's first frame: it notes where its spawn point and catcher start.
    World::Tick(0);
    // The frame count still names the tick just run; the round's frame 0 is the next one.
    player->_firstFrame = Time::frameCount() + 1;
    // The hook holds a reference rather than a bare pointer, so a call after the player is gone
    // does nothing.
    World::SetInputHook([ref = Ref<ReplayPlayer>(player)] {
        if (ReplayPlayer* p = ref.get()) p->BeforePhysics();
    });
    return player;
}

void ReplayPlayer::OnDestroy() {
    World::SetInputHook(nullptr);
}

StageDisplayMng* ReplayPlayer::Stage() const {
    GameObject* o = _stage.get();
    return o ? o->GetComponent<StageDisplayMng>() : nullptr;
}

uint32_t ReplayPlayer::framesPlayed() const {
    // With _firstFrame = 2, a count of 1 gives 0 frames played and a count of 2 gives 1. The clamp
    // keeps later ticks from counting beyond the recording.
    int64_t n = Time::frameCount() - _firstFrame + 1;
    return uint32_t(std::clamp<int64_t>(n, 0, int64_t(_round.frameTimes.size())));
}

float ReplayPlayer::nextFrameTime() const {
    // Frames count from 0, so the number already played is also the index of the next one.
    uint32_t i = framesPlayed();
    return i < _round.frameTimes.size() ? _round.frameTimes[i] : 0;
}

void ReplayPlayer::BeforePhysics() {
    // BeginRound goes before Apply so that inputs of frame 0 find a stage.
    if (Time::frameCount() == _firstFrame && !_round.startedAfterPhysics) BeginRound();
    Apply(false);
}

void ReplayPlayer::Update() {
    if (Time::frameCount() == _firstFrame && _round.startedAfterPhysics) BeginRound();
    Apply(true);
}

// As the display manager starts a round: the stage comes in and sets it up.
void ReplayPlayer::BeginRound() {
    // Puts the generator where ReplayRecorder::Begin found it. This has to happen before the stage
    // draws anything, or other pieces would come.
    Random::Restore({_round.seed, _round.draws});
    Object2DMng* field = Object2DMng::Instance.get();
    Scene& scene = Scene::Get();
    GameObject* root = scene.CreateObject("StageDisplayMng");
    // Play finds the touch area by this name.
    scene.CreateObject("DinosaurRotation", root)->AddComponent<DinosaurRotation>();
    auto* stage = root->AddComponent<StageDisplayMng>();
    // The stage's settings and _stage are all in place before InitDisplay sets up the round. The
    // number of changes comes from the file.
    stage->playingReplay = true;
    stage->presetChangeNum = _round.changes;
    stage->param = StageDisplayParam{Consts::StandSize::Normal};
    if (field) stage->gameOverLine = field->gameObject().FindChild("gameOverLine");
    _stage = root;
    stage->InitDisplay();
}

// Plays the events due in this frame and phase, then looks for one left behind. In frame 7 the
// pass before physics has the limit 7, as later events of frame 7 may still be due; the pass after
// it has the limit 8, so an event of frame 7 still waiting is a fault.
void ReplayPlayer::Apply(bool afterPhysics) {
    uint32_t frame = uint32_t(Time::frameCount() - _firstFrame);
    while (_next < _round.events.size()) {
        const Replay::Event& e = _round.events[_next];
        if (e.frame != frame || e.afterPhysics != afterPhysics) break;
        // Counted as taken even if Play finds nothing to give it to; EndedAsRecorded needs the
        // whole queue used up.
        ++_next;
        Play(e);
    }
    // An event the frames went past was out of order: the stage never saw such a round.
    if (_next < _round.events.size() && _round.events[_next].frame < frame + (afterPhysics ? 1u : 0u) &&
        _fault.empty())
        _fault = "inputs out of order";
}

void ReplayPlayer::Play(const Replay::Event& e) {
    using Replay::Input;
    StageDisplayMng* stage = Stage();
    if (!stage) return;
    // Looked up anew for each event, since an earlier one in the same frame may have dropped or
    // changed the piece.
    Fruits* piece = CurrentPiece(stage);
    switch (e.input) {
        case Input::Press:
        case Input::Release:
        case Input::Cancel:
            if (GameObject* touch = _stage->FindChild("DinosaurRotation"))
                if (auto* area = touch->GetComponent<DinosaurRotation>()) {
                    if (e.input == Input::Press)
                        area->Press();
                    else
                        area->LetGo(e.input == Input::Cancel);
                }
            break;
        case Input::PointAt:
            if (piece && piece->IsTapping() && !piece->IsReleaseTouch()) piece->PointAt(e.value);
            break;
        case Input::Hold:
        case Input::Drag:
            // The touch feeds only the piece it holds, and only until it lets go.
            if (piece && piece->IsTapping() && !piece->IsReleaseTouch())
                piece->DragStep(e.input == Input::Drag, e.value);
            break;
        case Input::KeyMove:
            // The value is the finished step in world units, the frame time already included, as
            // PieceKeyControl passes it.
            if (piece && piece->TakesKeys()) piece->MoveSideways(e.value);
            break;
        case Input::KeyDrop:
            if (piece && piece->TakesKeys()) piece->KeyDrop();
            break;
        case Input::Change:
            stage->OnClickChangeBlock();
            break;
        case Input::RotateDown:
            stage->OnClickRotaionButton();
            break;
        case Input::RotateUp:
            stage->OnClickReleaseRotationButton();
            break;
        case Input::Pause:
            stage->Pause();
            break;
        case Input::ScreenWidth:
            // Each event carries one dimension and keeps the other, so a resize of both takes two
            // events.
            Screen::SetSize(int(e.value), Screen::height());
            break;
        case Input::ScreenHeight:
            Screen::SetSize(Screen::width(), int(e.value));
            break;
    }
}

// Checks run from cause to effect and stop at the first failure, so `why` names an input fault
// rather than the wrong score it may have led to.
bool ReplayPlayer::EndedAsRecorded(std::string& why) const {
    const StageDisplayMng* stage = Stage();
    if (!_fault.empty()) {
        why = _fault;
        return false;
    }
    if (!stage || !stage->endGame) {
        why = "the round does not end";
        return false;
    }
    // The round must end in exactly the last recorded frame: with 900 time steps that is frame
    // 899.
    int64_t ended = stage->EndFrame() - _firstFrame;
    if (ended != int64_t(_round.frameTimes.size()) - 1) {
        why = "the round ends at frame " + std::to_string(ended) + " of " +
              std::to_string(_round.frameTimes.size());
        return false;
    }
    if (_next != _round.events.size()) {
        why = "inputs after the round's end";
        return false;
    }
    if (stage->EndScore() != _round.score) {
        why = "the round ends with " + std::to_string(stage->EndScore()) + ", not the recorded " +
              std::to_string(_round.score);
        return false;
    }
    return true;
}

namespace RoundReplay {

// Decode matches the file against the current rules and physics versions, because a round plays
// out the same only under both. The checks below cover values that decode well but that no round
// starts with.
std::optional<Replay::Round> Read(std::span<const uint8_t> file, std::string& error) {
    std::optional<Replay::Round> round =
        Replay::Decode(file, RoundRules::VERSION, RoundRules::PhysicsVersion(), error);
    if (!round) return round;
    if (round->changes != Consts::FRUITS_CHANGE_NUM && round->changes != Consts::ADS_BLOCK_CHANGE_NUM) {
        error = "a change count the game never grants";
        return std::nullopt;
    }
    // Restoring the generator happens within a single tick, where Verify's time check cannot step
    // in, so the count is bounded beforehand.
    if (round->draws > MAX_DRAWS) {
        error = "too many draws before the round";
        return std::nullopt;
    }
    return round;
}

Verdict Verify(std::span<const uint8_t> file, double cpuSeconds) {
    Verdict v;
    std::optional<Replay::Round> round = Read(file, v.error);
    if (!round) return v;
    // Taken before Build, so setting up the scene counts towards the limit.
    double start = ThreadCpuSeconds();
    ReplayPlayer* player = ReplayPlayer::Build(*round);
    // Ticks can destroy objects, the player included; the reference then yields null where the
    // plain pointer would dangle.
    Ref<ReplayPlayer> ref(player);
    for (size_t i = 0; i < round->frameTimes.size(); ++i) {
        World::Tick(round->frameTimes[i]);
        // The clock is read after every 64th frame, first at i = 63; a round of 1800 frames reads
        // it 28 times.
        if (i % 64 == 63 && ThreadCpuSeconds() - start > cpuSeconds) {
            v.error = "over the CPU time limit";
            World::Reset();
            return v;
        }
    }
    // When the check fails, EndedAsRecorded has already filled in v.error; only a vanished player
    // needs a message of its own.
    if (ReplayPlayer* p = ref.get(); p && p->EndedAsRecorded(v.error)) {
        v.ok = true;
        v.score = round->score;
        v.frames = uint32_t(round->frameTimes.size());
        v.seed = round->seed;
        v.version = round->rules;
    } else if (!ref.get()) {
        v.error = "the replay's scene went away";
    }
    World::Reset();
    return v;
}

std::string ToJson(const Verdict& v) {
    nlohmann::json j;
    j["ok"] = v.ok;
    // A failed verdict leaves out the numbers, whose zeros could pass for a result.
    if (v.ok) {
        j["score"] = v.score;
        j["frames"] = v.frames;
        j["seed"] = v.seed;
        j["version"] = v.version;
    } else {
        j["error"] = v.error;
    }
    return j.dump();
}

}  // namespace RoundReplay
