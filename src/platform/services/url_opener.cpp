#include "platform/services/url_opener.h"

#include <SDL.h>

#include "platform/render/render.h"
#include "platform/scene/log.h"

void UrlOpener::Install() {
    Application::SetUrlOpener([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Debug::LogWarning(std::string("OpenURL: ") + SDL_GetError());
    });
}
