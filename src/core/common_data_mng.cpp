/*
 * Registers the shared state object, fills in its screen centre on the first frame and guards its
 * user id.
 */
#include "core/common_data_mng.h"

#include "platform/render/render.h"
#include "platform/scene/log.h"

void CommonDataMng::OnCreate() {
    RegisterInstance(this);
}

void CommonDataMng::OnFirstFrame() {
    // A squared length under 1e-10, that is a length under 0.00001, counts as not set; a centre
    // assigned earlier is kept.
    if (_screenCenter.SqrMagnitude() < 1e-10f) _screenCenter = GetScreenCenter();
}

void CommonDataMng::SetUserId(uint32_t id) {
    // With id 7 held, a call with 9 changes nothing.
    if (_user_id == 0) _user_id = id;
}

Vector3 CommonDataMng::GetScreenCenter() const {
    Camera* camera = Camera::main();
    if (!camera) {
        Debug::LogWarning("GetScreenCenter: no main camera");
        return {};
    }
    // On a 1080 by 2640 screen this converts the point (540, 1320).
    return camera->ScreenToWorldPoint({Screen::width() * 0.5f, Screen::height() * 0.5f, 0});
}

std::string CommonDataMng::GetDinosaurNameKey(Consts::FruitsType) const {
    return "";
}

int32_t CommonDataMng::GetDinosaurScore(Consts::FruitsType type) const {
    Debug::Log("GetDinosaurScore: " + std::string(ToString(type)));
    Debug::Log("GetDinosaurScore 0");
    return 0;
}
