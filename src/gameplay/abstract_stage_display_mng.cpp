/*
 * Runs a one-piece queue between the random draw and the play field: CreateNextFruits turns the
 * previewed template into the hanging piece, scales it, shifts it inside the walls, and has
 * already drawn the next preview by then. The field singleton supplies the templates, the spawn
 * point and the catcher; without it no piece is made. The same class counts down the piece changes
 * and flips the pause.
 */
#include "gameplay/abstract_stage_display_mng.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/sound_effects.h"
#include "gameplay/fruits.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_layout.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/random.h"
#include "platform/scene/time.h"
#include "ui/custom_button.h"

void AbstractStageDisplayMng::CreateNextFruits() {
    // With nothing previewed yet, as on a first call, two templates are drawn: one to bring in and
    // one to show.
    FruitsTemplateRef incoming = nextFruits ? nextFruits : SelectFruitsShape();
    nextFruits = SelectFruitsShape();

    if (const FruitsTemplate* preview = nextFruits.get()) {
        bool strawberry = preview->fruitsType == Consts::FruitsType::Strawberry;
        Image* shown = strawberry ? imageNextFruitsStrawberry.get() : imageNextFruits.get();
        Image* hidden = strawberry ? imageNextFruits.get() : imageNextFruitsStrawberry.get();
        if (hidden) hidden->gameObject().SetActive(false);
        if (shown) {
            shown->gameObject().SetActive(true);
            shown->sprite = preview->sprite;
        }
    }

    // Only a piece change removes the old piece. After a normal drop it stays in the pile and
    // _currentFruits just moves on to the new one.
    if (isFruitsChange) {
        if (GameObject* current = _currentFruits.get()) DestroyImmediate(current);
        isFruitsChange = false;
    }
    if (!incoming) return;

    Object2DMng* field = Object2DMng::Instance.get();
    if (!field) return;
    GameObject* spawn = field->instantiateFruitsObject.get();
    GameObject* catcher = field->catcher.get();
    // The catcher carries the hanging piece: the next one comes in where the
    // last was let go, not back in the middle.
    if (spawn && catcher) {
        Vector3 s = spawn->transform.position();
        spawn->transform.SetPosition({catcher->transform.position().x, s.y, s.z});
    }
    GameObject* piece = Instantiate(*incoming, field->fruitsRoot.get());
    if (spawn) piece->transform.SetPosition(spawn->transform.position());
    piece->SetActive(true);
    // Scaling has to come before KeepOnScreen, which takes the half width from the sprite's
    // bounds.
    if (Fruits* fruits = piece->GetComponent<Fruits>()) AjustScale(fruits);
    KeepOnScreen(piece, spawn, catcher);
    _currentFruits = piece;
    SoundEffects::Play(Consts::SE_SPAWN_BLOCK);
}

// A piece larger than the last one, brought in at a wall, is moved in so
// that all of it shows; the spawn point and the catcher go with it.
void AbstractStageDisplayMng::KeepOnScreen(GameObject* piece, GameObject* spawn, GameObject* catcher) {
    const SpriteRenderer* renderer = piece->GetComponent<SpriteRenderer>();
    Camera* camera = Camera::main();
    if (!renderer || !camera) return;
    float half = renderer->bounds().extents.x;
    StageLayout::Inside inside = StageLayout::InnerWalls(*camera);
    float left = inside.left + half, right = inside.right - half;
    Vector3 p = piece->transform.position();
    // With inner walls at -5 and 5 and a half width of 1.5, the centre may lie in -3.5..3.5, so a
    // piece at 4.2 moves to 3.5. A piece wider than the gap makes left exceed right, which
    // std::clamp does not allow, so it is centred instead.
    float x = left > right ? (left + right) / 2 : std::clamp(p.x, left, right);
    if (x == p.x) return;
    piece->transform.SetPosition({x, p.y, p.z});
    for (GameObject* o : {spawn, catcher})
        if (o) {
            Vector3 q = o->transform.position();
            o->transform.SetPosition({x, q.y, q.z});
        }
}

FruitsTemplateRef AbstractStageDisplayMng::SelectFruitsShape() const {
    const Object2DMng* field = Object2DMng::Instance.get();
    if (!field || field->fruitsList.empty()) {
        Debug::LogError("SelectFruitsShape: the play field lists no piece templates");
        return nullptr;
    }
    int n = std::min(int(field->fruitsList.size()), Consts::SELECT_FRUITS_RANDOM_MAX_NUM);
    // Each draw advances the random source that a round repeats from, so an extra call changes the
    // pieces that follow.
    return field->fruitsList[size_t(Random::Range(0, n))];
}

void AbstractStageDisplayMng::AjustScale(Fruits* target) const {
    if (!target) return;
    const SpriteRenderer* renderer = target->GetComponent<SpriteRenderer>();
    const Object2DMng* field = Object2DMng::Instance.get();
    if (!renderer || !field) return;
    Bounds b = renderer->bounds();
    float ratio = 0;
    for (const auto& entry : field->fruitsRatioList)
        if (entry.type == target->FruitsType()) ratio = entry.ratio;
    float spriteArea = (2 * b.extents.x) * (2 * b.extents.y);
    if (spriteArea <= 0) {
        Debug::LogWarning("AjustScale: a piece without a visible sprite keeps its scale");
        return;
    }
    // Area grows with the square of the scale, hence the roots. A ratio of 0.04 of a box area of
    // 100 asks for 4 square units; a 1 by 1 sprite gets k = 2 and covers 2 by 2. The bounds
    // already include the current scale, so k multiplies it.
    float k = std::sqrt(ratio * boxArea) / std::sqrt(spriteArea);
    Vector3 s = target->transform().localScale();
    target->transform().SetLocalScale({k * s.x, k * s.y, 0});
}

// val is a signed change, so using up a change passes a negative number. At 0 or below the label
// and the button are switched off, and a later positive val does not bring them back here.
void AbstractStageDisplayMng::UpdateChangeFruitsTest(int val) {
    fruitsChangeNum += val;
    if (Text* label = textChangeFruitsNum.get()) label->text = std::to_string(fruitsChangeNum);
    if (fruitsChangeNum > 0) return;
    CustomButton* button = buttonChangeFruits.get();
    if (Text* label = textChangeFruitsNum.get()) {
        label->gameObject().SetActive(false);
        // The count sits on a badge: an empty one would read as a notification dot.
        GameObject* badge = label->gameObject().parent();
        // When the label sits directly on the button, its parent is the button itself, which must
        // stay visible though disabled.
        if (badge && (!button || badge != &button->gameObject())) badge->SetActive(false);
    }
    if (button) button->SetEnabled(false);
}

// Pausing and resuming are noted as the same input, so a replay depends on repeating every toggle
// in order.
void AbstractStageDisplayMng::Pause() {
    NoteInput(Replay::Input::Pause);
    isPaused = !isPaused;
    Time::SetTimeScale(isPaused ? 0.0f : 1.0f);
}
