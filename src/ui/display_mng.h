#pragma once
// Switches screens: creates the stage from its template under the front
// safe-area panel, and brings the home screen back.

#include <any>

#include "core/consts.h"
#include "core/manager.h"
#include "core/params.h"
#include "platform/scene/scene.h"

class Object2DMng;

// Base of the home screen.
class AbstractDisplay : public Component {
public:
    virtual void InitDisplay() = 0;
};

class DisplayMng : public Component, public Manager<DisplayMng> {
public:
    // Scene values. The play field lives as long as the scene.
    Object2DMng* object2dMng = nullptr;
    TemplateRef singleStageDisplayTemplate;  // its root carries StageDisplayMng

    Object2DMng* Object2dMng() const { return object2dMng; }

    void OnCreate() override;

    // Menu: shows and refreshes the home screen. Other kinds: nothing.
    void GoTo(Consts::DisplayType displayType);
    // SingelStage with a StageDisplayParam: starts a stage and returns it.
    // Any other kind: an empty object (removed at the end of the frame).
    // A parameter of another type: an error line and an empty object.
    template <class T>
    GameObject* GoTo(Consts::DisplayType displayType, T param) {
        return GoToWithParam(displayType, std::any(std::move(param)));
    }

private:
    GameObject* GoToWithParam(Consts::DisplayType displayType, const std::any& param);
    void GoToMenuDisplay();
    GameObject* GoToSingleStageDisplay(const StageDisplayParam& param);
    GameObject* InsTemplates(const Template& t);
};

// An object for callers that must receive one although nothing opened; it
// goes at the end of the frame so unhandled requests do not pile up.
GameObject* CreateEmptyResult(const char* name);
