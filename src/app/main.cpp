#include <cstdio>
#include <cstring>
#include <string>

#include "app/game_scene.h"
#include "core/save_mng.h"
#include "platform/app/app.h"

int main(int argc, char** argv) {
    // --demo is the engine's own check scene; everything else goes to the app.
    bool demo = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--demo") == 0) {
            demo = true;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    AppConfig config;
    std::string error;
    if (!AppConfig::Parse(argc, argv, config, error)) {
        std::fprintf(stderr, "orchard: %s\n", error.c_str());
        return 2;
    }
    if (config.help) {
        std::printf("%s\n", AppConfig::USAGE);
        return 0;
    }
    if (!demo) App::SetSplash(BuildSplashScene);
    if (!App::Init(config)) return 1;
    int code = App::Run(demo ? BuildDemoScene : BuildGameScene);
    // However the run ended (quit, window close, SIGTERM), a save that failed
    // gets its last chance while the game's state still exists.
    SaveMng::FlushPending();
    App::Shutdown();
    return code;
}
