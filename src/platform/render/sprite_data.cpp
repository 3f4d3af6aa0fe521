/*
 * Creates the data behind sprites, with or without a rasterising backend. Each factory asks the
 * backend's function for a decoded source if one is installed; otherwise files and SVG text are
 * measured by ImageSize alone. NewData then settles the size and logs failures. Load's results are
 * also cached weakly in gSprites, which ForgetUnused cleans.
 */
#include <map>
#include <optional>

#include "platform/render/image_size.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_source.h"
#include "platform/scene/assets.h"
#include "platform/scene/log.h"

namespace {

constexpr float PIXELS_PER_UNIT = 100;
// A text sprite's own size (it has no file to take one from).
constexpr Vector2 TEXT_PIXELS{100, 100};

SpriteBackend::Functions gBackend;  // constant-initialised: empty before any installer runs
std::map<std::string, std::weak_ptr<const SpriteData>> gSprites;

// The size is part of the key, as one file at two sizes is two sprites. Equality compares data
// pointers, so sharing the cached data is what makes equal Load calls compare equal.
std::string SpriteKey(const std::string& path, Vector2 size) {
    return path + "|" + std::to_string(size.x) + "x" + std::to_string(size.y);
}

std::string AssetPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return Assets::Path(path);
}

// The image's own size from the backend's decoded source or, without the
// backend, from the file; null when it cannot be read (with `error`).
std::optional<Vector2> OwnSize(const std::shared_ptr<ImageSource>& source, std::optional<Vector2> read) {
    // A missing pixelSize function stands for no backend, and then the size read by ImageSize
    // counts.
    if (!gBackend.pixelSize) return read;
    if (!source) return std::nullopt;
    return gBackend.pixelSize(*source);
}

// A sprite over an image of `own` pixels (null when it failed to load, with `error`).
std::shared_ptr<const SpriteData> NewData(const std::string& key, Vector2 size, std::optional<Vector2> own,
                                          std::shared_ptr<ImageSource> source, const std::string& error) {
    if (!own) {
        Debug::LogWarning("Sprite could not be loaded: " + key + " (" + error + ")");
        return nullptr;
    }
    auto d = std::make_shared<SpriteData>();
    d->key = key;
    // Both sides must be positive for the caller's size to count. Otherwise an image of 250 x 100
    // pixels becomes 2.5 x 1 units.
    d->size = (size.x > 0 && size.y > 0) ? size : *own / PIXELS_PER_UNIT;
    d->source = std::move(source);
    return d;
}

}  // namespace

namespace SpriteBackend {

bool Install(const Functions& functions) {
    gBackend = functions;
    return true;
}

void ForgetUnused() {
    std::erase_if(gSprites, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace SpriteBackend

Sprite Sprite::Load(const std::string& path, Vector2 size) {
    // Map references survive other insertions, so this one can be filled in after loading. A
    // failed load leaves it empty, and the next call tries the file again.
    std::weak_ptr<const SpriteData>& cached = gSprites[SpriteKey(path, size)];
    if (auto d = cached.lock()) return Sprite(d);
    std::string error;
    std::shared_ptr<ImageSource> source;
    std::optional<Vector2> read;
    if (gBackend.load)
        source = gBackend.load(path, error);
    else
        read = ImageSize::OfFile(AssetPath(path), error);
    auto d = NewData(path, size, OwnSize(source, read), source, error);
    cached = d;
    return Sprite(d);
}

// The sprite data is not cached here, so two calls with the same key give unequal sprites, though
// the backend may share one source between them.
Sprite Sprite::FromSvg(const std::string& key, const std::string& svgText, Vector2 size) {
    std::string error;
    std::shared_ptr<ImageSource> source;
    std::optional<Vector2> read;
    if (gBackend.fromSvg)
        source = gBackend.fromSvg(key, svgText, error);
    else
        read = ImageSize::OfSvg(svgText, error);
    return Sprite(NewData(key, size, OwnSize(source, read), source, error));
}

// The image size is always given, so the sprite is valid even without a backend, just with a null
// source. A zero size yields 1 x 1 unit.
Sprite Sprite::FromText(const std::string& key, const TextArt& art, Vector2 size) {
    std::shared_ptr<ImageSource> source = gBackend.fromText ? gBackend.fromText(key, art) : nullptr;
    return Sprite(NewData(key, size, TEXT_PIXELS, source, ""));
}

Sprite Sprite::Solid(Vector2 size) {
    auto d = std::make_shared<SpriteData>();
    d->key = "solid";
    d->size = size;
    d->solid = true;
    return Sprite(d);
}

Vector2 Sprite::size() const {
    return _data ? _data->size : Vector2{};
}

const std::string& Sprite::key() const {
    // Gives invalid sprites something to return a reference to that outlives the call.
    static const std::string none;
    return _data ? _data->key : none;
}

bool Sprite::isSolid() const {
    return _data && _data->solid;
}
