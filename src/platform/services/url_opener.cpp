/*
 * Puts a logged and filtered front before a replaceable opener function. UrlOpener::Install
 * supplies the one that calls SDL; until an opener is set, OpenURL gets no further than a warning.
 * The checks sit in OpenURL, so they apply to whichever opener is installed.
 */
#include "platform/services/url_opener.h"

#include <SDL.h>

#include <cctype>
#include <functional>

#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"

namespace {

bool IsWebAddress(const std::string& url) {
    auto starts = [&](const char* p) {
        size_t n = std::char_traits<char>::length(p);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower((unsigned char)url[i]) != p[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    for (unsigned char ch : url)
        if (ch < 0x21 || ch == 0x7F) return false;  // no spaces or control characters
    return true;
}

std::function<void(const std::string&)> gUrlOpener;

}  // namespace

void Application::SetUrlOpener(std::function<void(const std::string&)> opener) {
    gUrlOpener = std::move(opener);
}

void Application::OpenURL(const std::string& url) {
    Debug::Log("OpenURL: " + url);
    // Tested before the address, so a run without a window logs the request and returns without a
    // warning.
    if (Graphics::isHeadless() || !Graphics::isOpen()) return;
    if (!IsWebAddress(url)) {
        Debug::LogWarning("OpenURL: not a web address, not opened");
        return;
    }
    if (gUrlOpener)
        gUrlOpener(url);
    else
        Debug::LogWarning("OpenURL: no opener installed, not opened");
}

void UrlOpener::Install() {
    Application::SetUrlOpener([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Debug::LogWarning(std::string("OpenURL: ") + SDL_GetError());
    });
}
