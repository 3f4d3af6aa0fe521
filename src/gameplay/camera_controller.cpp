/*
 * Works out how far the camera should follow the pile and tweens it there. MoveCamera asks
 * GetAddHeight, which gathers the live values into a FollowInput; the static AddHeight then does
 * the arithmetic on those alone. ResetParam returns to the position captured on the first frame,
 * so that frame must have run before it.
 */
#include "gameplay/camera_controller.h"

#include <cmath>
#include <string>

#include "core/common_data_mng.h"
#include "core/number_format.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "platform/scene/log.h"
#include "platform/tween/tween.h"

void CameraController::OnCreate() {
    RegisterInstance(this);
}

void CameraController::OnFirstFrame() {
    _startPosition = transform().position();
}

void CameraController::MoveCamera() {
    Debug::Log("MoveCamera");
    float add = GetAddHeight();
    if (add == 0) return;
    if (Object2DMng* field = Object2DMng::Instance.get()) field->MoveInstantiateFruitsObject(add);
    Tweens::MoveY(&gameObject(), transform().position().y + add, _moveTime).SetEase(Ease::Linear);
}

float CameraController::GetAddHeight() const {
    const StageDisplayMng* stage = StageDisplayMng::Instance.get();
    float m = stage ? stage->LastDinosaurMaxY() : 0;
    if (m == 0) return 0;
    const Object2DMng* field = Object2DMng::Instance.get();
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!field || !data) return 0;
    GameObject* spawn = field->instantiateFruitsObject.get();
    FollowInput in{};
    in.lastMaxY = m;
    in.blockMaxY = field->GetBlockMaxY();
    in.spawnY = spawn ? spawn->transform.position().y : 0;
    in.screenCenterY = data->GetScreenCenter().y;
    in.standDiff = field->GetStartInstantiateStandDiff();
    in.startStandDiff = field->startInstantiateStandDiff;
    in.cameraStartY = _startPosition.y;
    in.cameraY = transform().position().y;
    return AddHeight(in);
}

float CameraController::AddHeight(const FollowInput& in, bool log) {
    float m = in.lastMaxY;
    if (m == 0) return 0;
    float top = in.blockMaxY, s = in.spawnY, c = in.screenCenterY;
    float gap = std::abs(top - s);
    if (log)
        Debug::Log("GetAddHeight1: " + FloatToString(top) + ", " + FloatToString(gap) + ", " +
                   FloatToString(s) + ", " + FloatToString(c) + ", " + FloatToString(m));
    // The pile has come close to the spawn point: the move brings its top to the screen centre.
    // Top 4.5, spawn 5 and centre 1 give a gap of 0.5 and a move of 3.5.
    if (gap <= GAP_THRESHOLD) {
        if (log) Debug::Log("GetAddHeight2: " + FloatToString(top - c));
        return top - c;
    }
    // Moving down needs a pile that sank below both its reference height and the screen centre,
    // and a spawn point raised since the start.
    if (!(top < m && top < c && s - top > GAP_THRESHOLD && in.standDiff > in.startStandDiff)) return 0;
    if (log)
        Debug::Log("GetAddHeight3: " + FloatToString(top - c) + ", " + FloatToString(in.standDiff) + ", " +
                   FloatToString(in.startStandDiff));
    float d = m - top;
    float e = std::abs(in.cameraStartY - in.cameraY);
    // The smaller distance wins, so a raised camera does not sink below its start: a pile 2 lower
    // with the camera 1.5 above its start gives -1.5.
    return d <= e ? -d : -e;
}

void CameraController::ResetParam() {
    transform().SetPosition(_startPosition);
}
