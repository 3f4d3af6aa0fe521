#pragma once
// The play field: the parent of every piece, the spawn point, the catcher,
// the container's walls and stand, the game-over sensor and the celebration
// effect, with the physics values of the pieces. It lives for the whole run;
// each round resets it.

#include <vector>

#include "core/consts.h"
#include "core/manager.h"
#include "gameplay/fruits_template.h"
#include "gameplay/game_over_line.h"
#include "platform/physics/physics.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class ConfettiEffect;
class MergeEffect;

class Object2DMng : public Component, public Manager<Object2DMng> {
public:
    // Share of the stage's play region covered by the bounding box of a piece of a kind.
    struct FruitsRatio {
        Consts::FruitsType type = Consts::FruitsType::Cherry;
        float ratio = 0;
    };

    // Scene values.
    std::vector<FruitsTemplateRef> fruitsList;  // the first five are the ones drawn
    Ref<::GameOverLine> gameOverLine;
    Ref<GameObject> fruitsRoot;
    Ref<GameObject> instantiateFruitsObject;  // spawn point
    std::vector<FruitsRatio> fruitsRatioList;
    Ref<GameObject> catcher;
    float blockGravityScale = 0.7f;
    float blockMass = 1;
    float blockAngularDrag = 0;
    float blockSpeed = 3;  // drag gain; frame time x blockSpeed = 1 follows the finger one to one
    Ref<ConfettiEffect> gameClearParticle;
    Ref<MergeEffect> mergeEffect;         // bursts and points of merges; cleared with the celebration
    float standTopY = 0;                  // world y
    float startInstantiateStandDiff = 0;  // spawn point above the stand's top at round start

    const std::vector<FruitsTemplateRef>& FruitsList() const { return fruitsList; }
    ::GameOverLine* GameOverLine() const { return gameOverLine.get(); }
    GameObject* FruitsRoot() const { return fruitsRoot.get(); }
    GameObject* InstantiateFruitsObject() const { return instantiateFruitsObject.get(); }
    const std::vector<FruitsRatio>& FruitsRatioList() const { return fruitsRatioList; }
    GameObject* Catcher() const { return catcher.get(); }

    void OnCreate() override;
    void OnFirstFrame() override;

    // Spawn point, catcher and effect back to their start; every piece removed
    // at the end of the frame.
    void ResetParam();
    // Freezes every piece where it is.
    void ChangeRigidBodyTypeToKinematic();
    void MoveCatcher(Vector3 position);
    void InActiveObject();  // hides the catcher
    void ParticleGameClear();
    void StopAllParticle();
    // Top of the highest drawn piece part under fruitsRoot; world y.
    float GetBlockMaxY() const;
    float GetStartInstantiateStandDiff() const;
    void MoveInstantiateFruitsObject(float add);

private:
    Vector3 _startPositionInsFruits;
    Vector3 _startPositionCatcher;
    Vector3 _startScaleCatcher;
    Ref<Rigidbody2D> _rigidbody2dCatcher;
};
