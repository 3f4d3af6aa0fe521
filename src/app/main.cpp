#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "core/save_mng.h"
#include "gameplay/replay_player.h"
#include "platform/app/app.h"
#include "platform/scene/log.h"

namespace {

// Takes `flag VALUE` out of argv; false when the flag is absent.
bool TakeFlag(int& argc, char** argv, const char* flag, std::string* value) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) != 0) continue;
        int n = 1;
        if (value) {
            *value = i + 1 < argc ? argv[i + 1] : "";
            n = i + 1 < argc ? 2 : 1;
        }
        for (int j = i; j + n <= argc; ++j) argv[j] = argv[j + n];  // argv[argc] is null
        argc -= n;
        return true;
    }
    return false;
}

// At most one byte past the bound, so an oversized file is named as such.
bool ReadReplayFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(Replay::MAX_FILE_BYTES + 1);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    out.resize(size_t(in.gcount()));
    return !in.bad();
}

// --verify: no window, no sound, no network, no saved data: the round's simulation only.
int Verify(const std::string& path) {
    Debug::SetEcho(false);
    Debug::SetEnabled(false);
    RoundReplay::Verdict verdict;
    std::vector<uint8_t> file;
    if (path.empty())
        verdict.error = "--verify needs a file";
    else if (!ReadReplayFile(path, file))
        verdict.error = "cannot read " + path;
    else
        verdict = RoundReplay::Verify(file);
    std::printf("%s\n", RoundReplay::ToJson(verdict).c_str());
    return verdict.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string verifyPath, replayPath;
    if (TakeFlag(argc, argv, "--verify", &verifyPath)) return Verify(verifyPath);
    std::optional<Replay::Round> replay;
    if (TakeFlag(argc, argv, "--replay", &replayPath)) {
        std::vector<uint8_t> file;
        std::string why = "cannot read " + replayPath;
        if (!replayPath.empty() && ReadReplayFile(replayPath, file)) replay = RoundReplay::Read(file, why);
        if (!replay) {
            std::fprintf(stderr, "orchard: --replay %s: %s\n", replayPath.c_str(), why.c_str());
            return 1;
        }
    }
    // --demo is the engine's own check scene; everything else goes to the app.
    bool demo = TakeFlag(argc, argv, "--demo", nullptr);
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
    // A replay plays on the screen it was laid out for: the same size, so the same edges.
    if (replay && (config.width <= 0 || config.height <= 0)) {
        config.width = replay->width;
        config.height = replay->height;
    }
    if (!demo && !replay) App::SetSplash(BuildSplashScene);
    if (!App::Init(config)) return 1;
    int code = replay ? App::Run([&] { BuildReplayScene(*replay); })
                      : App::Run(demo ? BuildDemoScene : BuildGameScene);
    // However the run ended (quit, window close, SIGTERM), a save that failed
    // gets its last chance while the game's state still exists.
    SaveMng::FlushPending();
    App::Shutdown();
    return code;
}
