/*
 * Finds the game's data folder once and builds file paths under it. The environment override goes
 * first, then folders relative to the executable.
 */
#include "platform/scene/assets.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/scene/log.h"

namespace {

std::string Find() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("ORCHARD_ASSETS"); env && *env) {
        if (!fs::is_directory(env, ec))
            Debug::LogWarning(std::string("ORCHARD_ASSETS is not a folder: ") + env);
        // An override is used even when it is not a folder; the search below does not run.
        return env;
    }
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The current directory stands in when the link cannot be read.
    fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
    // A candidate counts when it contains a sprites folder.
    for (const fs::path& candidate :
         {dir / "assets", dir / ".." / "share" / "orchard" / "assets", dir / ".." / "assets"})
        if (fs::is_directory(candidate / "sprites", ec)) return fs::weakly_canonical(candidate, ec).string();
    Debug::LogError("no assets beside " + dir.string() + " (set ORCHARD_ASSETS to their folder)");
    return (dir / "assets").string();
}

}  // namespace

namespace Assets {

const std::string& Dir() {
    static const std::string dir = Find();
    return dir;
}

std::string Path(const std::string& relative) {
    return Dir() + "/" + relative;
}

}  // namespace Assets
