#pragma once
// The dimmed overlay every dialog sits on.

#include "platform/scene.h"

TemplateRef MakeBackgroundTemplate();
