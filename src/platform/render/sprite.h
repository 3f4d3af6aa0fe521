#pragma once
// A sprite: an image (vector SVG or raster PNG from assets/, or a flat
// colour) with a size in its own units. Vector images are rasterised at the
// pixel size they are drawn at, so they stay sharp on every screen.

#include <memory>
#include <string>

#include "platform/scene/math.h"

struct SpriteData;

// The look of a text sprite, in fractions of the sprite's height.
struct TextArt {
    std::string text;  // UTF-8, one line
    Color fill = Color::White();
    Color rim = Color::Black();
    float em = 0.9f;          // the font's size
    float baseline = 0.78f;   // from the top
    float rimWidth = 0.035f;  // beyond the glyphs' edges
    bool bold = true;
    bool operator==(const TextArt&) const = default;
};

class Sprite {
public:
    Sprite() = default;
    // Path relative to assets/, e.g. "sprites/cherry.svg". `size` is the
    // sprite's extent in world units (or canvas units for UI); zero takes the
    // image's own size at 100 pixels per unit.
    static Sprite Load(const std::string& path, Vector2 size = {});
    // SVG text given directly (templates that draw their own art).
    static Sprite FromSvg(const std::string& key, const std::string& svgText, Vector2 size);
    // One line of the game's own fonts (the label text engine) in a fill
    // colour over a rim, centred across the sprite. `key` names the picture:
    // the same key must always mean the same text and look.
    static Sprite FromText(const std::string& key, const TextArt& art, Vector2 size);
    // A plain rectangle (no texture).
    static Sprite Solid(Vector2 size);

    // False when nothing was loaded (a missing or unreadable file logs a line).
    bool valid() const { return _data != nullptr; }
    bool isSolid() const;            // made by Solid(): drawn as a rectangle of its colour
    Vector2 size() const;            // in its units
    const std::string& key() const;  // path or key, for identity and screenshots
    bool operator==(const Sprite& o) const { return _data == o._data; }
    const SpriteData* data() const { return _data.get(); }

private:
    explicit Sprite(std::shared_ptr<const SpriteData> data) : _data(std::move(data)) {}
    std::shared_ptr<const SpriteData> _data;
};
