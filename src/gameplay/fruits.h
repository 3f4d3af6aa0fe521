#pragma once
// A piece of one kind: it hangs under the catcher and follows the player's
// drag, falls when released, and at contact brings in the next piece, asks
// for the game-over test or merges with a piece of its own kind.

#include "core/consts.h"
#include "gameplay/abstract_fruits.h"
#include "platform/physics/physics.h"

class Fruits : public AbstractFruits {
public:
    // A merge into this kind or a larger one vibrates for this long (ms).
    static constexpr Consts::FruitsType MERGE_VIBRATION_KIND = Consts::FruitsType::Melon;
    static constexpr int64_t MERGE_VIBRATION_MS = 40;
    // At most this share of its half width, either way, a dropped piece is
    // nudged sideways as it is let go: under a pixel for the smallest kinds.
    static constexpr float DROP_NUDGE = 0.02f;

    // Template values.
    Consts::FruitsType fruitsType = Consts::FruitsType::Cherry;
    Ref<GameObject> astronaut;  // shown while hanging
    Ref<GameObject> line;       // drop guide, shown while hanging

    bool isNewCreated = false;  // has merged; neither it nor its partner merges again

    Consts::FruitsType FruitsType() const { return fruitsType; }
    bool IsTapping() const { return _isTapping; }
    void SetIsTapping(bool tapping) { _isTapping = tapping; }
    bool IsEvolution() const { return _isEvolution; }
    bool IsOnceCollied() const { return _isOnceCollied; }

    void OnCreate() override;
    void Update() override;
    void OnPress() override {}
    void OnContactBegin(const Collision2D& collision) override;

    // One drag step towards a world point.
    void UpdateVelocity(Vector2 worldPosition);
    void TouchFeed();
    // A frame of the held touch as the stage sees it: moved to world x, or
    // still. The first frame only takes the finger's place.
    void DragStep(bool moved, float worldX);
    // Whether keys and controllers may move and drop this piece: it hangs and no finger has it.
    bool TakesKeys() const { return !isReleaseTouch && !_isTapping; }
    // Moves the hanging piece and the catcher sideways by dx world units,
    // within the same screen edges as a drag (keys and game controllers).
    void MoveSideways(float dx);
    // Lets go of the piece from a key or controller.
    void KeyDrop();
    // Feeds the mouse every frame of a drag, as a drag step.
    void MouseFeed();
    // A desktop mouse held down: the piece goes under the pointer's x, within
    // the same edges, from the press on (players click where they want it).
    // Fingers keep the touch feed's relative drag.
    void PointerFollowFeed();
    // The held piece put at once under world x, as the stage sees a mouse.
    void PointAt(float worldX);
    // Releases the piece: it falls from rest where it hangs.
    void TapEndProc();

    void ChangeNextPlanet(GameObject* collision);
    void CreateNexPlanet(Consts::FruitsType nextType, GameObject* collision);
    Consts::FruitsType Evolution() const;
    static Consts::FruitsType Evolution(Consts::FruitsType kind);
    void NotActiveChiledObject();

    // A first landing below TOUCH_SILENT_SPEED (world units per second) is
    // not heard; from TOUCH_FULL_SPEED on it plays at full volume.
    static constexpr float TOUCH_SILENT_SPEED = 1.5f, TOUCH_FULL_SPEED = 14.0f;
    float FallSpeed() const { return _fallSpeed; }

private:
    float WithinEdges(float x) const;  // the piece's x kept inside the screen edges
    void Nudge();                      // a released piece's tiny sideways offset
    void PlayLanding();
    void ShowMerge(GameObject* other, Consts::FruitsType produced, int32_t points);

    Ref<CircleCollider2D> _circleCollider2D;
    bool _isTapping = false;
    bool _isEvolution = false;
    bool _isOnceCollied = false;
    bool _dragStarted = false;  // a frame of the held touch has been seen
    float _fallSpeed = 0;
};
