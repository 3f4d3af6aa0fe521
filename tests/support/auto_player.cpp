/*
 * Steps the game in-process and plays it with fed pointer events. StartHome clears the old scene
 * and the store and builds a new home screen, and Start goes on to the first piece; PlayRound then
 * repeats Look, policy and DropAt until the round is over. Game time is moved here only by Frames,
 * so each fed event is followed by a frame that lets the game see it. The session's state is in
 * file-level variables, so a process plays one game at a time.
 */
#include "support/auto_player.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/game_scene.h"
#include "core/save_mng.h"
#include "gameplay/fruits.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/app/app.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/random.h"
#include "platform/scene/time.h"
#include "support/ui_frames.h"

namespace {

bool gInitialised = false;
std::string gDataDir;
// Where the finger was last moved to; Release lifts it there, so a PressAndDragTo has to come
// first.
Vector2 gLastTouch;
// Drops since StartHome, across rounds; it decides which ones slip.
int gDrops = 0;
int gJumps = 0;
// Outlives a session: StartHome does not reset it, only SetFrameTimes does.
std::function<double()> gFrameTime;

void RemoveDataDir() {
    if (!gDataDir.empty()) std::filesystem::remove_all(gDataDir);
}

}  // namespace

// ---------------------------------------------------------------- HeadlessGame

bool HeadlessGame::Init() {
    if (gInitialised) return true;
    char dirTemplate[] = "/tmp/orchard-round-XXXXXX";
    if (!mkdtemp(dirTemplate)) return false;
    gDataDir = dirTemplate;
    // Registered before App::Init, so the folder goes even when that fails, and after any exit
    // handler App::Init itself registers, as these run in reverse order.
    std::atexit(RemoveDataDir);
    AppConfig config;
    config.headless = true;
    config.seed = 1;
    config.dataDir = gDataDir;
    config.echoLog = false;
    // A closed loopback port: online features fail at once instead of reaching
    // whatever happens to run on the default port of this machine.
    config.server = {"http", "127.0.0.1", 9};
    gInitialised = App::Init(config);
    return gInitialised;
}

void HeadlessGame::Stop() {
    App::ResetWorld();
}

void HeadlessGame::Start(uint64_t seed, const GameScreen& screen, const std::function<void()>& beforeBuild) {
    StartHome(seed, screen, beforeBuild);
    // Start brings the round's first piece in; the next frame is its first.
    if (MenuDisplayMng* menu = MenuDisplayMng::Instance.get()) menu->OnClickHomeStart();
    Frames(1);
}

void HeadlessGame::StartHome(uint64_t seed, const GameScreen& screen,
                             const std::function<void()>& beforeBuild) {
    Init();
    Stop();
    Screen::SetSize(screen.width, screen.height);
    // Set for every session, so that a safe area from an earlier one does not carry over.
    Screen::SetSafeArea(screen.safeArea.value_or(Rect{0, 0, float(screen.width), float(screen.height)}));
    Random::InitState(seed);
    // Restarting the count puts the slips on the same drops each time, which a repeatable session
    // needs.
    gDrops = 0;
    // Must come before beforeBuild, whose stored values would otherwise be wiped before the scene
    // loads them.
    SaveMng::DeleteAll();
    Debug::SetEnabled(true);
    if (beforeBuild) beforeBuild();
    Debug::TakeLines();
    BuildGameScene();
    // Frame 1 draws the home screen and frame 2 runs its start-up.
    Frames(2);
}

void HeadlessGame::Frames(int n) {
    for (int i = 0; i < n; ++i) gFrameTime ? App::Tick(gFrameTime()) : App::Frame();
}

std::function<double()> HeadlessGame::UnevenFrames(uint64_t seed, int resizeAt) {
    // Held by pointer because a std::function can be copied: all copies then draw from one
    // sequence and share one frame count.
    auto rng = std::make_shared<std::mt19937_64>(seed);
    auto frames = std::make_shared<int>(0);
    return [rng, frames, resizeAt] {
        // Counted from 0, so resizeAt 0 resizes before the first frame and -1 never does. A 1080 x
        // 2640 screen becomes 541 x 1320; the extra pixel changes the shape.
        if ((*frames)++ == resizeAt) Screen::SetSize(Screen::width() / 2 + 1, Screen::height() / 2);
        std::uniform_real_distribution<double> dt(1.0 / 144, 1.0 / 24);
        // About one frame in 40 is a hitch of 0.2 s; the others last about 7 to 42 ms.
        return (*rng)() % 40 == 0 ? 0.2 : dt(*rng);
    };
}

void HeadlessGame::SetFrameTimes(std::function<double()> next) {
    gFrameTime = std::move(next);
}

void HeadlessGame::Click(GameObject* o) {
    Vector2 p = UiFrames::CenterOf(o);
    Input::FeedPointer(Input::PointerPhase::Down, p);
    Frames(1);
    Input::FeedPointer(Input::PointerPhase::Up, p);
    Frames(1);
}

bool HeadlessGame::UntilTapsAreTaken() {
    // 30 frames are one second on the fixed clock only; with SetFrameTimes the span differs.
    return FramesUntil([] { return !GameObject::Find("inputGuard"); }, 30);
}

bool HeadlessGame::FramesUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frames(1);
    }
    // One more look after the last frame, so a condition met in that very frame still counts.
    return done();
}

StageDisplayMng* HeadlessGame::Stage() {
    return StageDisplayMng::Instance.get();
}
Object2DMng* HeadlessGame::Field() {
    return Object2DMng::Instance.get();
}

Fruits* HeadlessGame::HangingPiece() {
    StageDisplayMng* stage = Stage();
    GameObject* piece = stage ? stage->CurrentFruits() : nullptr;
    Fruits* fruits = piece ? piece->GetComponent<Fruits>() : nullptr;
    // A released piece can still be the stage's current one, so the release flag decides.
    return fruits && !fruits->IsReleaseTouch() ? fruits : nullptr;
}

Vector2 HeadlessGame::ScreenOf(Vector2 world) {
    Camera* camera = Camera::main();
    return camera ? camera->WorldToScreenPoint({world.x, world.y, 0}).xy() : world;
}

// ---------------------------------------------------------------- AutoPlayer

void AutoPlayer::PressAndDragTo(float worldX) {
    Vector2 s = HeadlessGame::ScreenOf({worldX, TOUCH_Y});
    // A press anywhere on the touch area grabs the piece; the first move brings it under the finger.
    Input::FeedPointer(Input::PointerPhase::Down, {s.x, s.y + 6});
    HeadlessGame::Frames(1);
    // Kept without the press's 6 pixel offset, so the release happens where the drag ended.
    gLastTouch = s;
    Input::FeedPointer(Input::PointerPhase::Move, s);
    HeadlessGame::Frames(1);
}

void AutoPlayer::Release() {
    Input::FeedPointer(Input::PointerPhase::Up, gLastTouch);
    HeadlessGame::Frames(1);
}

bool AutoPlayer::DropAt(float worldX, int maxWaitFrames) {
    Fruits* piece = HeadlessGame::HangingPiece();
    if (!piece) return false;
    // The piece may be destroyed in the release frame, for example by a merge, so it is reached
    // through a Ref afterwards and not through the raw pointer.
    Ref<Fruits> dropped(piece);
    PressAndDragTo(worldX);
    HeadlessGame::Frames(1);  // the body reaches the finger in this frame's physics step
    // Every third drop the finger slips (sideways and well down) and lets go
    // on the very next frame, as a hurried player does: the piece must still
    // fall from where it hung.
    if (++gDrops % 3 == 0) {
        gLastTouch = {gLastTouch.x + 25, gLastTouch.y - 400};
        Input::FeedPointer(Input::PointerPhase::Move, gLastTouch);
        HeadlessGame::Frames(1);
    }
    // Read after the slip's frame and right before the release, so the check below covers the
    // release frame alone. It compares squares: a move of (0.6, 0.9) gives 1.17 and counts as a
    // jump, (0.5, 0.5) gives 0.5 and does not.
    Vector3 hung = piece->transform().position();
    Release();
    if (Fruits* p = dropped.get(); p && (p->transform().position() - hung).SqrMagnitude() > 1.0f) ++gJumps;
    // Also ends when the round does, since no further piece would come. A timeout still returns
    // true below: the result says that a drop was made, not that the next piece hangs.
    bool ready = HeadlessGame::FramesUntil(
        [&] {
            StageDisplayMng* stage = HeadlessGame::Stage();
            if (!stage || stage->endGame) return true;
            Fruits* next = HeadlessGame::HangingPiece();
            return next && !(dropped == next);
        },
        maxWaitFrames);
    if (ready) HeadlessGame::Frames(1);  // the new piece's first frame
    return true;
}

AutoPlayer::View AutoPlayer::Look() {
    View v{};
    StageDisplayMng* stage = HeadlessGame::Stage();
    Object2DMng* field = HeadlessGame::Field();
    Camera* camera = Camera::main();
    Fruits* hanging = HeadlessGame::HangingPiece();
    // The view is then all zeros with an empty pile; PlayRound avoids this by looking only while a
    // piece hangs.
    if (!stage || !field || !camera || !hanging) return v;
    v.current = hanging->FruitsType();
    v.next = stage->nextFruits ? stage->nextFruits->fruitsType : v.current;
    float half = 0;
    if (auto* r = hanging->GetComponent<SpriteRenderer>()) half = r->bounds().extents.x;
    // Half the sprite's width keeps the piece inside the screen's edges: a visible -5 to 5 with a
    // half width of 0.5 leaves -4.5 to 4.5.
    v.minX = camera->ScreenToWorldPoint({0, 0, 0}).x + half;
    v.maxX = camera->ScreenToWorldPoint({float(Screen::width()), 0, 0}).x - half;
    if (GameObject* root = field->fruitsRoot.get())
        for (Fruits* f : root->GetComponentsInChildren<Fruits>()) {
            if (!f->IsReleaseTouch() || f->gameObject().isPendingDestroy()) continue;
            auto* c = f->GetComponent<CircleCollider2D>();
            // With radius 0 the policy's strict "less than radius" tests never hold, so a piece
            // without a collider neither counts as covered nor raises a column.
            v.pile.push_back({f->FruitsType(), f->transform().position().xy(), c ? c->WorldRadius() : 0});
        }
    return v;
}

AutoPlayer::Policy AutoPlayer::RandomPolicy(uint64_t seed) {
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng](const View& v) {
        // The distribution needs its upper bound not below the lower; a range turned inside out
        // shrinks to minX.
        std::uniform_real_distribution<float> x(v.minX, std::max(v.minX, v.maxX));
        return x(*rng);
    };
}

AutoPlayer::Policy AutoPlayer::MatchingPolicy(uint64_t seed) {
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng](const View& v) {
        std::uniform_real_distribution<float> jitter(-0.08f, 0.08f);
        // The jitter can carry a drop past the edge, so each result is brought back into the
        // reachable range.
        auto clampX = [&](float x) { return std::clamp(x, v.minX, std::max(v.minX, v.maxX)); };
        // A same-kind piece with nothing resting on it.
        const View::Piece* best = nullptr;
        for (const auto& p : v.pile) {
            if (p.type != v.current) continue;
            bool covered = false;
            // Only the other piece's centre counts: over a piece at x 0 with radius 0.5, one at
            // 0.4 covers it and one at 0.6 does not, however high either lies.
            for (const auto& q : v.pile)
                if (&q != &p && q.position.y > p.position.y &&
                    std::abs(q.position.x - p.position.x) < p.radius)
                    covered = true;
            if (!covered && (!best || p.position.y > best->position.y)) best = &p;
        }
        if (best) return clampX(best->position.x + jitter(*rng));
        // Otherwise the lowest column.
        constexpr int SAMPLES = 24;
        float bestX = 0, bestTop = 1e30f;
        for (int i = 0; i < SAMPLES; ++i) {
            // Middles of 24 equal strips: from -6 to 6 they are -5.75, -5.25 and so on up to 5.75.
            float x = v.minX + (v.maxX - v.minX) * (float(i) + 0.5f) / SAMPLES;
            float top = -1e30f;
            for (const auto& p : v.pile)
                if (std::abs(p.position.x - x) < p.radius) top = std::max(top, p.position.y + p.radius);
            // Near ties stay with the column further left. On an empty field every top is -1e30,
            // so the first sample wins.
            if (top < bestTop - 1e-3f) bestTop = top, bestX = x;
        }
        return clampX(bestX + jitter(*rng));
    };
}

AutoPlayer::Round AutoPlayer::PlayRound(const Policy& policy, int64_t maxFrames) {
    Round r;
    gJumps = 0;
    int64_t start = Time::frameCount();
    for (;;) {
        StageDisplayMng* stage = HeadlessGame::Stage();
        // Checked between drops only, so a drop begun just under the limit is finished, and the
        // round can run past maxFrames by its waiting time.
        if (!stage || stage->endGame || Time::frameCount() - start >= maxFrames) break;
        if (HeadlessGame::HangingPiece()) {
            DropAt(policy(Look()));
            ++r.drops;
        } else {
            HeadlessGame::Frames(1);
        }
    }
    r.jumps = gJumps;
    // Fetched again because the stage may have gone during the loop; the result then keeps its
    // score of 0 and no game over.
    if (StageDisplayMng* stage = HeadlessGame::Stage()) {
        r.gameOver = stage->endGame;
        r.score = stage->Score();
    }
    r.frames = Time::frameCount() - start;
    return r;
}
