#pragma once
// The game end dialog's template. Objects are named after the fields that
// hold them and the root after its dialog class, as the other dialogs are.

#include "platform/scene/scene.h"

TemplateRef MakeGameEndDialogTemplate();
