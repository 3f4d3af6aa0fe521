/*
 * Picks the language from the override, then the first locale SDL lists, then
 * Application::systemLanguage().
 */
#include "platform/services/system_locale.h"

#include <SDL.h>

#include "platform/render/render.h"

namespace {
std::string gOverride;
}

void SystemLocale::SetOverride(std::string code) {
    gOverride = std::move(code);
}

std::string SystemLocale::PreferredLanguage() {
    if (!gOverride.empty()) return gOverride;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string code;
        if (locales[0].language) {
            std::string posix = locales[0].language;
            if (locales[0].country) posix += std::string("_") + locales[0].country;
            code = Application::LanguageFromLocale(posix);
        }
        // SDL returns the list and its strings as one allocation, so one free releases everything,
        // after the strings were copied.
        SDL_free(locales);
        if (!code.empty()) return code;
    }
    return Application::systemLanguage();
}
