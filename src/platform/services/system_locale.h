#pragma once
// The device's language, as the code of one language ("ko", "zh-Hant", "pt").

#include <string>

class SystemLocale {
public:
    // The first of the user's preferred locales (SDL's list), else LC_ALL,
    // LC_MESSAGES or LANG; "en" when none says anything.
    static std::string PreferredLanguage();
    // A fixed answer instead of the system's (tests); empty asks the system again.
    static void SetOverride(std::string code);
};
