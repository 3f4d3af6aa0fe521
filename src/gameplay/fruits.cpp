#include "gameplay/fruits.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/sound_effects.h"
#include "gameplay/coordinate_utility.h"
#include "gameplay/merge_effect.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/round_host.h"
#include "gameplay/stage_display_mng.h"
#include "gameplay/stage_layout.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/random.h"
#include "platform/tween/tween.h"

namespace {

// Seconds of one frame at the game's fixed frame rate (1/30 s).
float NominalFrameTime() {
    int fps = Application::targetFrameRate();
    return 1.0f / float(fps > 0 ? fps : GameManager::TARGET_FRAME_RATE);
}

}  // namespace

// ---------------------------------------------------------------- AbstractFruits

void AbstractFruits::OnCreate() {
    gameObject().layer = Consts::LAYER_BLOCK;
    gameObject().tag = Consts::TAG_BLOCK;
    _rigidbody2D = GetComponent<Rigidbody2D>();
    Rigidbody2D* body = _rigidbody2D.get();
    const Object2DMng* field = Object2DMng::Instance.get();
    if (!body || !field) return;  // pieces live only under the play field
    body->SetGravityScale(0);
    body->SetMass(field->blockMass);
    body->SetAngularDrag(field->blockAngularDrag);
    body->SetConstraints(FreezePositionY | FreezeRotation);
}

void AbstractFruits::OnFirstFrame() {
    if (auto* renderer = GetComponent<SpriteRenderer>()) {
        renderer->sortingOrder = 4;
        spriteWidthHalf = renderer->bounds().extents.x;
    }
    // The side walls' inner faces, which stand a little inside the screen's edges.
    if (Camera* camera = Camera::main()) {
        StageLayout::Inside inside = StageLayout::InnerWalls(*camera);
        screenLeftEdge = inside.left;
        screenRightEdge = inside.right;
    }
}

// ---------------------------------------------------------------- Fruits

void Fruits::OnCreate() {
    AbstractFruits::OnCreate();
    _circleCollider2D = GetComponent<CircleCollider2D>();
    if (CircleCollider2D* collider = _circleCollider2D.get()) collider->SetEnabled(false);
}

void Fruits::Update() {
    // A replay's drag comes from the replay, never from a live touch.
    const StageDisplayMng* stage = StageDisplayMng::Instance.get();
    if (_isTapping && !isReleaseTouch && !(stage && stage->playingReplay)) {
        if (Input::touchCount() > 0 && Input::GetTouch(0).mouse)
            PointerFollowFeed();
        else
            TouchFeed();
    }
    // The speed before this frame's step, read when its contacts arrive.
    if (Rigidbody2D* body = _rigidbody2D.get(); body && isReleaseTouch)
        _fallSpeed = body->velocity().Magnitude();
}

void Fruits::PlayLanding() {
    if (_fallSpeed < TOUCH_SILENT_SPEED) return;
    float gain = std::min(1.0f, (_fallSpeed - TOUCH_SILENT_SPEED) / (TOUCH_FULL_SPEED - TOUCH_SILENT_SPEED));
    SoundEffects::Play(Consts::SE_TOUCH_BLOCK, 0.25f + 0.75f * gain);
}

void Fruits::TouchFeed() {
    const CoordinateUtility* coords = CoordinateUtility::Instance.get();
    if (Input::touchCount() == 0 || !coords) return;
    Touch touch = Input::GetTouch(0);
    DragStep(touch.phase == TouchPhase::Moved, coords->ScreenToWorldPoint(touch.position).x);
}

void Fruits::MouseFeed() {
    const CoordinateUtility* coords = CoordinateUtility::Instance.get();
    if (coords) DragStep(true, coords->ScreenToWorldPoint(Input::mousePosition()).x);
}

void Fruits::DragStep(bool moved, float worldX) {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get())
        stage->NoteInput(moved ? Replay::Input::Drag : Replay::Input::Hold, worldX);
    // Only x is used: the piece moves sideways.
    if (moved) UpdateVelocity({worldX, 0});
    _dragStarted = true;
}

void Fruits::UpdateVelocity(Vector2 w) {
    Object2DMng* field = Object2DMng::Instance.get();
    if (!field) return;
    if (_dragStarted) {
        // The nominal frame time, not this frame's: a hitch must not fling the
        // piece off the finger.
        float gain = NominalFrameTime() * field->blockSpeed;
        Vector3 current = transform().position();
        float x = current.x + (w.x - prePosition.x) * gain;
        if (x - spriteWidthHalf < screenLeftEdge)
            x = screenLeftEdge + spriteWidthHalf;
        else if (x + spriteWidthHalf > screenRightEdge)
            x = screenRightEdge - spriteWidthHalf;
        // Sideways only: a move still pending when the release frees the
        // vertical axis would otherwise carry the finger's height into the pile.
        float y = current.y;
        if (Rigidbody2D* body = _rigidbody2D.get()) body->MovePosition({x, y});
        field->MoveCatcher({x, y, 0});
    }
    prePosition = {w.x, w.y, 0};
}

void Fruits::MoveSideways(float dx) {
    Object2DMng* field = Object2DMng::Instance.get();
    if (!field || isReleaseTouch) return;
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get())
        stage->NoteInput(Replay::Input::KeyMove, dx);
    Vector3 current = transform().position();
    float x = WithinEdges(current.x + dx);
    if (Rigidbody2D* body = _rigidbody2D.get()) body->MovePosition({x, current.y});
    field->MoveCatcher({x, current.y, 0});
}

// Put there at once, not moved towards: a click's release in the next frame
// drops the piece where the pointer is. Hanging, it touches nothing on the way.
void Fruits::PointerFollowFeed() {
    const CoordinateUtility* coords = CoordinateUtility::Instance.get();
    if (!coords || isReleaseTouch || Input::touchCount() == 0) return;
    PointAt(coords->ScreenToWorldPoint(Input::GetTouch(0).position).x);
}

void Fruits::PointAt(float worldX) {
    Object2DMng* field = Object2DMng::Instance.get();
    if (!field || isReleaseTouch) return;
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get())
        stage->NoteInput(Replay::Input::PointAt, worldX);
    Vector3 at = transform().position();
    at.x = WithinEdges(worldX);
    transform().SetPosition(at);
    field->MoveCatcher(at);
    // A finger's drag after this one starts from here.
    prePosition = {worldX, 0, 0};
    _dragStarted = true;
}

void Fruits::KeyDrop() {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->NoteInput(Replay::Input::KeyDrop);
    TapEndProc();
}

// Dropped exactly on top of one another, circles would stand as a column;
// real fruit rolls off. The game's seeded random source gives the nudge, so
// a round still repeats from its seed and its inputs.
void Fruits::Nudge() {
    if (screenRightEdge <= screenLeftEdge) return;  // before its first frame: no size or edges yet
    Vector3 at = transform().position();
    at.x = WithinEdges(at.x + Random::Range(-1.0f, 1.0f) * DROP_NUDGE * spriteWidthHalf);
    transform().SetPosition(at);
}

float Fruits::WithinEdges(float x) const {
    return std::max(screenLeftEdge + spriteWidthHalf, std::min(x, screenRightEdge - spriteWidthHalf));
}

void Fruits::TapEndProc() {
    if (isReleaseTouch) return;
    if (!_isEvolution) {
        SoundEffects::Play(Consts::SE_RELEASE_BLOCK);
        // A drop is the player's next move: merges after it are a new chain.
        if (const Object2DMng* field = Object2DMng::Instance.get())
            if (MergeEffect* effect = field->mergeEffect.get()) effect->EndChain();
    }
    if (GameObject* a = astronaut.get()) {
        Ref<GameObject> target(a);
        Tweens::ScaleTo(a, 0.1f, 0.25f).SetEase(Ease::OutCubic).OnComplete([target] {
            if (GameObject* o = target.get()) o->SetActive(false);
        });
    }
    if (GameObject* l = line.get()) {
        Ref<GameObject> target(l);
        Tweens::ScaleX(l, 0.1f, 0.1f).SetEase(Ease::OutCubic).OnComplete([target] {
            if (GameObject* o = target.get()) o->SetActive(false);
        });
    }
    Rigidbody2D* body = _rigidbody2D.get();
    if (Object2DMng* field = Object2DMng::Instance.get(); body && field) {
        // The piece falls from where it hangs now: a drag move not yet reached
        // is dropped, and the catcher stays with the piece.
        body->CancelMovePosition();
        if (!_isEvolution) Nudge();
        if (!_isEvolution) field->MoveCatcher(transform().position());
        body->SetGravityScale(field->blockGravityScale);
        body->SetConstraints(None);
    }
    isReleaseTouch = true;
    if (CircleCollider2D* collider = _circleCollider2D.get()) collider->SetEnabled(true);
}

void Fruits::OnContactBegin(const Collision2D& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->tag == Consts::TAG_BLOCK) {
        if (!isReleaseTouch) return;
        ChangeNextPlanet(other);
    } else if (other->name.starts_with("Wall_Left") || other->name.starts_with("Wall_Right")) {
        return;
    }
    _isTapping = false;
    if (!_isOnceCollied) PlayLanding();
    if (!_isEvolution && !_isOnceCollied) {
        if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) {
            const Fruits* touched = other->tag == Consts::TAG_BLOCK ? other->GetComponent<Fruits>() : nullptr;
            if (touched && touched->fruitsType != fruitsType) stage->CheckGameOver();
            stage->CreateNextFruits();
        }
    }
    _isOnceCollied = true;
}

void Fruits::ChangeNextPlanet(GameObject* collision) {
    Fruits* o = collision->GetComponent<Fruits>();
    if (!o || o->fruitsType != fruitsType || o->isNewCreated || isNewCreated) return;
    // The end froze the pile: contacts still delivered from its last step
    // merge nothing, so the score stays the one the end dialog shows.
    if (const StageDisplayMng* stage = StageDisplayMng::Instance.get(); stage && stage->endGame) return;
    isNewCreated = true;
    SoundEffects::Play(Consts::SE_EVOLUTION);
    // Larger kinds add a deeper layer under the merge sound.
    if (fruitsType >= Consts::FruitsType::Pear)
        SoundEffects::Play(Consts::SE_MERGE_HUGE);
    else if (fruitsType >= Consts::FruitsType::Persimmon)
        SoundEffects::Play(Consts::SE_MERGE_BIG);
    // Each later link of a chain adds a higher layer.
    if (const Object2DMng* field = Object2DMng::Instance.get())
        if (MergeEffect* effect = field->mergeEffect.get())
            if (int link = effect->ChainLink(&gameObject(), collision); link >= 2)
                SoundEffects::Play(Consts::MergeChainLayer(link));
    if (fruitsType != Consts::FruitsType::Watermelon) {
        if (CircleCollider2D* c = o->_circleCollider2D.get()) c->SetEnabled(false);
        if (CircleCollider2D* c = _circleCollider2D.get()) c->SetEnabled(false);
        Consts::FruitsType nextType = Evolution();
        // A Melon or larger is felt as well as heard, when vibration is on.
        if (RoundHost* host = RoundHost::Get(); host && nextType >= MERGE_VIBRATION_KIND)
            host->Vibrate(MERGE_VIBRATION_MS);
        CreateNexPlanet(nextType, collision);
        if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->UpdateScore(nextType);
    } else {
        ShowMerge(collision, fruitsType, 0);
    }
    Destroy(collision);
    Destroy(&gameObject());
}

void Fruits::CreateNexPlanet(Consts::FruitsType nextType, GameObject* collision) {
    const Object2DMng* field = Object2DMng::Instance.get();
    if (!field) return;
    Vector3 a = transform().position(), b = collision->transform.position();
    Vector3 midpoint = (a + b) * 0.5f;
    for (const FruitsTemplateRef& t : field->fruitsList) {
        if (!t || t->fruitsType != nextType) continue;
        GameObject* piece = Instantiate(*t, field->fruitsRoot.get());
        piece->transform.SetPosition(midpoint);
        Fruits* fruits = piece->GetComponent<Fruits>();
        if (!fruits) continue;
        fruits->NotActiveChiledObject();
        fruits->_isEvolution = true;
        fruits->TapEndProc();
        if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->AjustScale(fruits);
        if (MergeEffect* effect = field->mergeEffect.get()) {
            effect->PopIn(piece->GetComponent<SpriteRenderer>());
            effect->JoinChain(piece);
        }
    }
    ShowMerge(collision, nextType, StageDisplayMng::GetScore(nextType));
}

void Fruits::ShowMerge(GameObject* other, Consts::FruitsType produced, int32_t points) {
    const Object2DMng* field = Object2DMng::Instance.get();
    MergeEffect* effect = field ? field->mergeEffect.get() : nullptr;
    if (!effect) return;
    Vector3 a = transform().position(), b = other->transform.position();
    float radius = 0;
    if (auto* r = GetComponent<SpriteRenderer>()) radius = r->bounds().extents.x;
    effect->Burst((a + b) * 0.5f, fruitsType, produced, radius, points, std::max(1, effect->ChainLength()));
}

Consts::FruitsType Fruits::Evolution() const {
    return Evolution(fruitsType);
}

Consts::FruitsType Fruits::Evolution(Consts::FruitsType kind) {
    int k = int(kind);
    if (k < 0 || k > int(Consts::FruitsType::Watermelon)) return Consts::FruitsType::Cherry;
    if (kind == Consts::FruitsType::Watermelon) return kind;
    return Consts::FruitsType(k + 1);
}

void Fruits::NotActiveChiledObject() {
    for (GameObject* child : gameObject().children()) child->SetActive(false);
}
