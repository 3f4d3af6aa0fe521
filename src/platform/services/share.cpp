/*
 * Puts text on the SDL clipboard and picks file names for pictures. NewPicturePath asks
 * PicturesDir for the folder, which tries the environment, then the user-dirs file, then a folder
 * under Home(). No picture is written here: the caller gets a path that was free when checked, or
 * an empty string.
 */
#include "platform/services/share.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/scene/log.h"

namespace fs = std::filesystem;

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : ".";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in the user-dirs file.
std::string FromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path file = (config && *config ? fs::path(config) : fs::path(Home()) / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string prefix = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // rfind from position 0 can match only at the start, so this is a prefix test, and a line
        // starting with "#" fails it.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded, 5 being its length: with HOME=/home/me,
        // "$HOME/Pictures" becomes "/home/me/Pictures".
        if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
        // An empty or relative value does not end the search; a later entry can still supply the
        // folder.
        if (!value.empty() && value.front() == '/') return value;
    }
    return "";
}

}  // namespace

namespace Share {

bool SetClipboardText(const std::string& utf8) {
    if (SDL_SetClipboardText(utf8.c_str()) != 0) {
        Debug::LogError(std::string("Share: the clipboard did not take the text: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string GetClipboardText() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocated the text, so it goes back through SDL_free once copied.
    SDL_free(text);
    return out;
}

std::string PicturesDir() {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    if (env && *env == '/') return env;
    std::string fromFile = FromUserDirs();
    if (!fromFile.empty()) return fromFile;
    return (fs::path(Home()) / "Pictures").string();
}

std::string NewPicturePath(const std::string& stem) {
    fs::path dir = PicturesDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        Debug::LogError("Share: no pictures folder at " + dir.string());
        return "";
    }
    for (int n = 1; n < 1000; ++n) {
        // The first candidate has no number: stem.png, then stem-2.png up to stem-999.png.
        fs::path p = dir / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
        if (!fs::exists(p, ec)) return p.string();
    }
    Debug::LogError("Share: no free picture name in " + dir.string());
    return "";
}

}  // namespace Share
