/*
 * Notes where the spawn point and the catcher stand on the first frame, and puts them back when a
 * round is reset. In between it serves the round: it moves the catcher, freezes the pieces,
 * switches the effects and measures how high the pile reaches. ResetParam relies on OnFirstFrame
 * having run, because the places it writes back are read there. Scene objects are fetched through
 * their references at each use, and a missing one turns the step into nothing or a fallback value.
 */
#include "gameplay/object_2d_mng.h"

#include <algorithm>
#include <string>

#include "core/number_format.h"
#include "gameplay/confetti_effect.h"
#include "gameplay/merge_effect.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"

namespace {
std::string VectorText(Vector3 v) {
    return "(" + FloatToString(v.x) + ", " + FloatToString(v.y) + ", " + FloatToString(v.z) + ")";
}
}  // namespace

void Object2DMng::OnCreate() {
    RegisterInstance(this);
}

void Object2DMng::OnFirstFrame() {
    if (GameObject* spawn = instantiateFruitsObject.get())
        _startPositionInsFruits = spawn->transform.position();
    if (GameObject* c = catcher.get()) {
        _startPositionCatcher = c->transform.position();
        _startScaleCatcher = c->transform.localScale();
        _rigidbody2dCatcher = c->GetComponent<Rigidbody2D>();
    }
    Debug::Log("_startScaleCatcher: " + VectorText(_startScaleCatcher));
}

void Object2DMng::ResetParam() {
    StopAllParticle();
    if (GameObject* spawn = instantiateFruitsObject.get())
        spawn->transform.SetPosition(_startPositionInsFruits);
    if (GameObject* c = catcher.get()) {
        c->transform.SetPosition(_startPositionCatcher);
        c->transform.SetLocalScale(_startScaleCatcher);
        Debug::Log("ResetParam: catcher.transform.localScale: " + VectorText(c->transform.localScale()));
    }
    if (GameObject* root = fruitsRoot.get()) {
        auto children = root->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) Destroy(*it);
    }
}

void Object2DMng::ChangeRigidBodyTypeToKinematic() {
    GameObject* root = fruitsRoot.get();
    if (!root) return;
    for (Rigidbody2D* body : root->GetComponentsInChildren<Rigidbody2D>()) {
        // Bodies that are switched off are passed over and keep their type and constraints.
        if (!body->isActiveAndEnabled()) continue;
        // A kinematic body ignores forces but still travels by its own velocity, so both speeds
        // are cleared before the type changes.
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
        body->SetConstraints(FreezeAll);
        body->SetBodyType(RigidbodyType2D::Kinematic);
    }
}

void Object2DMng::MoveCatcher(Vector3 position) {
    // z is dropped, and as the builder freezes the body's y, only x takes effect.
    if (Rigidbody2D* body = _rigidbody2dCatcher.get()) body->MovePosition({position.x, position.y});
}

void Object2DMng::InActiveObject() {
    if (GameObject* c = catcher.get()) c->SetActive(false);
}

void Object2DMng::ParticleGameClear() {
    if (ConfettiEffect* effect = gameClearParticle.get()) {
        // The effect's object is inactive from the builder or from StopAllParticle, so it is
        // switched on before it plays.
        effect->gameObject().SetActive(true);
        effect->Play();
    }
}

void Object2DMng::StopAllParticle() {
    if (ConfettiEffect* effect = gameClearParticle.get()) effect->gameObject().SetActive(false);
    if (MergeEffect* merges = mergeEffect.get()) merges->Clear();
}

float Object2DMng::GetBlockMaxY() const {
    GameObject* root = fruitsRoot.get();
    if (!root) return 0;
    // Starts below any real height so that the first renderer replaces it. Centres 2 and 1 with
    // extents 0.5 and 2 give tops 2.5 and 3, and the result is 3.
    float top = -1e30f;
    bool any = false;
    for (const SpriteRenderer* r : root->GetComponentsInChildren<SpriteRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        Bounds b = r->bounds();
        top = std::max(top, b.center.y + b.extents.y);
        any = true;
    }
    if (!any) {
        // Only reachable between rounds: the stage keeps a piece hanging while one runs.
        Debug::LogWarning("GetBlockMaxY: no piece under fruitsRoot");
        return standTopY;
    }
    return top;
}

float Object2DMng::GetStartInstantiateStandDiff() const {
    GameObject* spawn = instantiateFruitsObject.get();
    // Uses the spawn point's present height, unlike the fixed startInstantiateStandDiff: spawn at
    // 10 and stand at -8 give 18, and 20 after a move by 2.
    return (spawn ? spawn->transform.position().y : 0) - standTopY;
}

void Object2DMng::MoveInstantiateFruitsObject(float add) {
    GameObject* spawn = instantiateFruitsObject.get();
    if (!spawn) return;
    Vector3 p = spawn->transform.position();
    // Moves add up from call to call until ResetParam restores the start.
    spawn->transform.SetPosition({p.x, p.y + add, p.z});
}
