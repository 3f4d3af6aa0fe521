/*
 * On contact with an object tagged as a block, destroys it, then moves the camera and has the
 * stage check for game over.
 */
#include "gameplay/game_over_line.h"

#include "core/consts.h"
#include "gameplay/camera_controller.h"
#include "gameplay/stage_display_mng.h"
#include "platform/scene/log.h"

void GameOverLine::OnContactBegin(const Collision2D& collision) {
    GameObject* other = collision.gameObject;
    if (!other || other->tag != Consts::TAG_BLOCK) return;
    Debug::Log("collision.gameObject: " + other->name);
    Destroy(other);
    // Either singleton may be absent; its step is then skipped.
    if (CameraController* camera = CameraController::Instance.get()) camera->MoveCamera();
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->CheckGameOver();
}
