/*
 * Carries out requests to change screen. The plain GoTo reactivates the existing home screen and
 * refreshes it, while the form with a parameter checks kind and type and then builds a new stage
 * under the safe-area panel. Requests that cannot be met return an object already marked for
 * destruction, so callers get no null but must not keep it.
 */
#include "ui/display_mng.h"

#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/scene/log.h"

GameObject* CreateEmptyResult(const char* name) {
    GameObject* o = Scene::Get().CreateObject(name);
    Destroy(o);
    return o;
}

void DisplayMng::OnCreate() {
    RegisterInstance(this);
}

void DisplayMng::GoTo(Consts::DisplayType displayType) {
    if (displayType == Consts::DisplayType::Menu) GoToMenuDisplay();
}

GameObject* DisplayMng::GoToWithParam(Consts::DisplayType displayType, const std::any& param) {
    if (displayType != Consts::DisplayType::SingelStage) return CreateEmptyResult("GameObject");
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, which lets
    // the error be logged below.
    const auto* stageParam = std::any_cast<StageDisplayParam>(&param);
    if (!stageParam) {
        Debug::LogError(std::string("InvalidCastException: DisplayMng.GoTo expects StageDisplayParam, got ") +
                        param.type().name());
        return CreateEmptyResult("GameObject");
    }
    return GoToSingleStageDisplay(*stageParam);
}

void DisplayMng::GoToMenuDisplay() {
    MenuDisplayMng* menu = MenuDisplayMng::Instance.get();
    if (!menu) return;
    // The menu is activated before its refresh, so the update runs on a live screen.
    menu->gameObject().SetActive(true);
    menu->InitHomeDisplayUpdate();
}

GameObject* DisplayMng::GoToSingleStageDisplay(const StageDisplayParam& param) {
    if (!singleStageDisplayTemplate) {
        Debug::LogError("DisplayMng: no stage template");
        return CreateEmptyResult("GameObject");
    }
    GameObject* stage = InsTemplates(*singleStageDisplayTemplate);
    if (!stage) return CreateEmptyResult("GameObject");
    // The parameter is stored before InitDisplay, which is called through the singleton and not
    // through the object just built.
    if (auto* mng = stage->GetComponent<StageDisplayMng>()) mng->param = param;
    if (StageDisplayMng* current = StageDisplayMng::Instance.get()) current->InitDisplay();
    return stage;
}

GameObject* DisplayMng::InsTemplates(const Template& t) {
    GameObject* panel = GameObject::Find(Consts::SAFE_AREA_PANEL);
    if (!panel) {
        Debug::LogError(std::string("DisplayMng: no object named ") + std::string(Consts::SAFE_AREA_PANEL));
        return nullptr;
    }
    return Instantiate(t, panel);
}
