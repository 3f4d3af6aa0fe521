/*
 * Hands the language code to Localization and keeps no state.
 */
#include "menu/localize_mng.h"

#include "platform/ui/localization.h"

void LocalizeMng::SwitchLanguage(std::string_view languageCode) {
    Localization::SetLocale(languageCode);
}
