#pragma once
// Templates of the ranking and defect report dialogs. Objects are named after
// the fields that hold them and each root after its dialog class, so the
// automation channel finds them by name.

#include "platform/scene/scene.h"

TemplateRef MakeRankingDialogTemplate();
TemplateRef MakeDefectReportDialogTemplate();
