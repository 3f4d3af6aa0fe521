/*
 * Loads an image with SDL_image, converts it to one 32-bit pixel layout and counts the different
 * pixel values with a hash set. The result is reset first, so a failed load leaves zeros.
 */
#include "platform/render/image_stats.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <unordered_set>

#include "platform/scene/log.h"

bool ReadImageStats(const std::string& path, ImageStats& out) {
    out = ImageStats{};
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Debug::LogError("ReadImageStats " + path + ": " + IMG_GetError());
        return false;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) {
        Debug::LogError("ReadImageStats " + path + ": " + SDL_GetError());
        return false;
    }
    out.width = s->w;
    out.height = s->h;
    std::unordered_set<uint32_t> colours;
    SDL_LockSurface(s);
    // The limit is checked only between rows, so the set can pass it by up to one row's worth; the
    // final min trims the count.
    for (int y = 0; y < s->h && int(colours.size()) < ImageStats::MAX_COUNTED; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) colours.insert(row[x]);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    out.distinctColours = int(std::min<size_t>(colours.size(), ImageStats::MAX_COUNTED));
    return true;
}
