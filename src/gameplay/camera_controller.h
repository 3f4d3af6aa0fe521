#pragma once
// The play camera's follow step: how far to move the view when a piece
// reaches the game-over sensor. With the stage's reference height at 0 it
// never moves.

#include "core/manager.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class CameraController : public Component, public Manager<CameraController> {
public:
    static constexpr float GAP_THRESHOLD = 0.9f;  // world units

    void OnCreate() override;
    void OnFirstFrame() override;

    void MoveCamera();
    // Positive up, negative down, 0 for none.
    float GetAddHeight() const;

    // What the follow step reads, world units.
    struct FollowInput {
        float lastMaxY;   // the stage's reference height of the pile; 0: no follow
        float blockMaxY;  // top of the pile now
        float spawnY;     // the spawn point
        float screenCenterY;
        float standDiff;       // spawn point above the stand now
        float startStandDiff;  // the same at the start of the round
        float cameraStartY, cameraY;
    };
    // The height to move by; `log` gets the follow step's debug lines.
    static float AddHeight(const FollowInput& in, bool log = true);
    void ResetParam();

    Vector3 StartPosition() const { return _startPosition; }

private:
    Vector3 _startPosition;
    float _moveTime = 0.8f;  // seconds
};
