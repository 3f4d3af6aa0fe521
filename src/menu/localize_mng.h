#pragma once
// Selects the locale of every localised label by its language code.

#include <string_view>

#include "platform/scene/scene.h"

class LocalizeMng : public Component {
public:
    // Selects the locale `languageCode`; changes nothing else (nothing is saved).
    static void SwitchLanguage(std::string_view languageCode);
};
