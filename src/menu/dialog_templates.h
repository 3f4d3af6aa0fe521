#pragma once
// Templates of the pause, help and message dialogs. Objects are named after
// the fields that hold them and each root after its dialog class, so the
// automation channel finds them by name.

#include "platform/scene/scene.h"

TemplateRef MakePauseDialogTemplate();
TemplateRef MakeHelpDialogTemplate();
TemplateRef MakeMessageDialogTemplate();
TemplateRef MakeMessage2DialogTemplate();

// Tables and keys the templates show.
inline constexpr const char* HELP_TABLE = "Help";
