#pragma once
// Opens web pages with the desktop's browser (SDL_OpenURL). Installed once at
// start-up behind Application::OpenURL, which checks the address first and
// never opens anything headless.

class UrlOpener {
public:
    static void Install();
};
