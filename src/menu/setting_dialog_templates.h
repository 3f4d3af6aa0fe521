#pragma once
// Templates of the settings and language dialogs. Objects carry the names of
// the fields that hold them, each root its dialog class's name.

#include <string>

#include "platform/scene/scene.h"

// `webSiteHost` empty: the dialog's default host.
TemplateRef MakeSettingDialogTemplate(const std::string& webSiteHost = "");
TemplateRef MakeLanguageDialogTemplate();
