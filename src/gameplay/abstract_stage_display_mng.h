#pragma once
// Base of the stage controller: the piece draw and scaling, the change-piece
// counter and the pause switch.

#include <cstdint>

#include "core/consts.h"
#include "core/params.h"
#include "gameplay/fruits_template.h"
#include "gameplay/replay_recorder.h"
#include "platform/scene/object.h"
#include "platform/ui/ui.h"

class CustomButton;
class Fruits;

class AbstractStageDisplayMng : public Component {
public:
    // Template values.
    Ref<CustomButton> buttonRotation;
    Ref<CustomButton> buttonChangeFruits;
    Ref<Text> textChangeFruitsNum;
    float _rotationSpeed = 60;  // degrees per second while the rotate button is held
    Ref<Image> imageNextFruits;
    Ref<Image> imageNextFruitsStrawberry;  // the preview used for a Strawberry

    bool _isButtonPressed = false;
    bool isFruitsChange = false;  // the next CreateNextFruits first removes the current piece
    bool isPaused = false;
    bool endGame = false;
    StageDisplayParam param;
    FruitsTemplateRef nextFruits;  // shown in the preview; the next current piece
    int32_t fruitsChangeNum = Consts::FRUITS_CHANGE_NUM;
    float boxArea = 0;  // squared world units of the play region

    const StageDisplayParam& Param() const { return param; }
    // The hanging piece, and after its release the falling one until its first contact.
    GameObject* CurrentFruits() const { return _currentFruits.get(); }

    void OnCreate() override {}

    // Brings the previewed piece in and draws a new preview.
    void CreateNextFruits();
    // A template from the first five of the play field's list; null when the list is empty.
    FruitsTemplateRef SelectFruitsShape() const;
    // Scales a piece so its bounding box covers its kind's share of the play region.
    void AjustScale(Fruits* target) const;
    void UpdateChangeFruitsTest(int val);
    // Toggles the pause.
    void Pause();
    // One input at the stage's entry points, for the round's replay.
    void NoteInput(Replay::Input input, float value = 0) { _replay.Note(input, value); }

protected:
    Ref<GameObject> _currentFruits;
    ReplayRecorder _replay;

private:
    static void KeepOnScreen(GameObject* piece, GameObject* spawn, GameObject* catcher);
};
