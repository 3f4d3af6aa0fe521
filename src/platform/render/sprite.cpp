/*
 * Turns sprite images into pixels and SDL textures. The loaders decode a picture into an
 * ImageSource that the sprites share and own; gSources holds weak entries, so an image goes when
 * its last sprite does. A static initialiser hands the loaders to SpriteBackend, through which the
 * Sprite factories reach them. When drawing, TextureFor picks a size step, looks in the source's
 * buckets and calls Rasterize on a miss, and Trim later drops stale textures and dead entries.
 */
#include "platform/render/sprite.h"
#include "platform/scene/assets.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "platform/render/gfx_internal.h"
#include "platform/render/sprite_internal.h"
#include "platform/render/sprite_source.h"
#include "platform/render/text_internal.h"
#include "platform/scene/log.h"

namespace {

// Vector textures are made per size step of 10% on each side, so a sprite
// drawn at several sizes or shapes (a piece and its preview, a squashed
// catcher) keeps one texture per size instead of one per frame.
const float BUCKET_STEP = std::log(1.1f);

struct Bucket {
    SDL_Texture* texture = nullptr;
    // Gfx::generation() when the texture was made. TextureFor reuses a texture only while this
    // still matches, and DestroyTexture is given it as well.
    uint32_t generation = 0;
    // Gfx::frame() of the last TextureFor call that returned this texture; Trim judges staleness
    // by it.
    int64_t lastUsed = 0;
};

}  // namespace

// The decoded image behind one or more sprites.
struct ImageSource {
    std::string path;
    // Each loader fills exactly one of svg, text and raster, and Rasterize chooses its path by the
    // one that is set. The handle and the surface belong to this struct.
    RsvgHandle* svg = nullptr;
    // Hash of the SVG text, so that SvgSource notices when a known key arrives with different
    // content.
    size_t svgHash = 0;
    std::unique_ptr<TextArt> text;                  // drawn by the text engine at each size
    SDL_Surface* raster = nullptr;                  // ARGB8888
    // RenderSvg divides by this, so both sides must stay above zero. Text sources keep the
    // default.
    Vector2 pixelSize{100, 100};                    // the image's own size
    std::map<std::pair<int, int>, Bucket> buckets;  // size steps (x, y) -> texture; (0, 0) for raster images

    ~ImageSource() {
        for (auto& [k, b] : buckets) Gfx::DestroyTexture(b.texture, b.generation);
        if (svg) g_object_unref(svg);
        if (raster) SDL_FreeSurface(raster);
    }
};

namespace {

std::map<std::string, std::weak_ptr<ImageSource>> gSources;

std::string AssetPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return Assets::Path(path);
}

// Lower-cases `s` but not `suffix`, so the suffix must be given in lower case: "A.SVG" ends with
// ".svg".
bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n) return false;
    // The cast to unsigned char matters: passing tolower a negative char, as bytes above 127 can
    // be, is undefined.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)s[s.size() - n + i]) != suffix[i]) return false;
    return true;
}

// Tries the document's size in pixels, then its view box, then falls back to 100 x 100. Each step
// accepts positive sides only, because the result is used as a divisor.
Vector2 SvgIntrinsicSize(RsvgHandle* h) {
    double w = 0, hh = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) && w > 0 && hh > 0) return {float(w), float(hh)};
    gboolean hasW, hasH, hasBox;
    RsvgLength lw, lh;
    RsvgRectangle box;
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasBox, &box);
    if (hasBox && box.width > 0 && box.height > 0) return {float(box.width), float(box.height)};
    return {100, 100};
}

// Reuses the live source under `key` only if the text's hash matches. Changed text is parsed anew
// and takes over the map entry, while sprites made earlier keep the old source alive.
std::shared_ptr<ImageSource> SvgSource(const std::string& key, const std::string& text, std::string& error) {
    size_t hash = std::hash<std::string>{}(text);
    auto it = gSources.find(key);
    if (it != gSources.end())
        if (auto s = it->second.lock(); s && s->svg && s->svgHash == hash) return s;
    GError* err = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &err);
    if (!h) {
        error = err ? err->message : "unreadable SVG";
        if (err) g_error_free(err);
        return nullptr;
    }
    // Must come before the size is read, since it decides how physical units convert: at 96 dpi a
    // width of 1in is 96 pixels.
    rsvg_handle_set_dpi(h, 96);
    auto s = std::make_shared<ImageSource>();
    s->path = key;
    s->svg = h;
    s->svgHash = hash;
    s->pixelSize = SvgIntrinsicSize(h);
    gSources[key] = s;
    return s;
}

// Compares the whole TextArt, so a key that comes back with another look gets a new source.
// Nothing is drawn here, so there is no error to report; a missing font shows up later in
// RenderText.
std::shared_ptr<ImageSource> TextSource(const std::string& key, const TextArt& art) {
    auto it = gSources.find(key);
    if (it != gSources.end())
        if (auto s = it->second.lock(); s && s->text && *s->text == art) return s;
    auto s = std::make_shared<ImageSource>();
    s->path = key;
    s->text = std::make_unique<TextArt>(art);
    gSources[key] = s;
    return s;
}

// SVG files are read on every call and only the parsing is saved, by SvgSource's hash check.
// Raster files are looked up by path first and not read again while a sprite holds them.
std::shared_ptr<ImageSource> LoadSource(const std::string& path, std::string& error) {
    std::string full = AssetPath(path);
    if (EndsWith(path, ".svg")) {
        std::ifstream in(full, std::ios::binary);
        if (!in) {
            error = "file not found";
            return nullptr;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        return SvgSource(path, ss.str(), error);
    }
    auto it = gSources.find(path);
    if (it != gSources.end())
        if (auto s = it->second.lock()) return s;
    SDL_Surface* loaded = IMG_Load(full.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return nullptr;
    }
    // Rasterize copies rows as four-byte ARGB pixels, so every format is converted to that here.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    // The conversion made its own copy, so the loaded surface can go before the result is checked,
    // which covers the failure path too.
    SDL_FreeSurface(loaded);
    if (!argb) {
        error = SDL_GetError();
        return nullptr;
    }
    auto s = std::make_shared<ImageSource>();
    s->path = path;
    s->raster = argb;
    s->pixelSize = {float(argb->w), float(argb->h)};
    gSources[path] = s;
    return s;
}

// The document is stretched to exactly w x h, as raster images are when
// drawn: the sprite's size and scale give its shape, not the document's own
// aspect (which would letterbox a squashed sprite). Cairo hands out
// premultiplied pixels; SDL blends straight alpha.
bool RenderSvg(const ImageSource& src, int w, int hgt, std::vector<uint32_t>& out) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, hgt);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // Maps the image's units to the target separately on each axis: a 50 x 100 image drawn at 200
    // x 100 is scaled by 4 and by 1.
    cairo_scale(cr, w / src.pixelSize.x, hgt / src.pixelSize.y);
    RsvgRectangle viewport{0, 0, src.pixelSize.x, src.pixelSize.y};
    GError* err = nullptr;
    bool ok = rsvg_handle_render_document(src.svg, cr, &viewport, &err);
    if (err) {
        Debug::LogWarning(std::string("SVG render failed: ") + err->message);
        g_error_free(err);
    }
    cairo_destroy(cr);
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    out.resize(size_t(w) * hgt);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // In bytes, and possibly more than w * 4, so rows are stepped by it and not by the width.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < hgt; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Fully transparent pixels have no colour to recover, and dividing by their alpha
            // would be a division by zero.
            if (a == 0) {
                out[size_t(y) * w + x] = 0;
                continue;
            }
            // Undoes the premultiplication, rounding to nearest: c = 64 at a = 128 gives (16320 +
            // 64) / 128 = 128. The cap stops a value above 255 from spilling into the next
            // channel.
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            out[size_t(y) * w + x] =
                (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

// Maps 0..1 to 0..255, rounded: 0.5 becomes 128. Clamping keeps the result within eight bits,
// which the shifts in RenderText rely on.
uint32_t Channel(float v) {
    return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// The fill over its rim, both laid out by the label engine; what reaches past
// w x h is cut, as a document's edge cuts its drawing.
bool RenderText(const TextArt& art, int w, int h, std::vector<uint32_t>& out) {
    TextRequest req;
    req.text = art.text;
    req.bold = art.bold;
    // The font size follows from the height alone: em 0.9 at h = 200 asks for 180 pixels.
    req.pixelSize = std::max(1, int(std::lround(art.em * float(h))));
    // A rim that was asked for is at least one pixel wide, so it does not vanish on small sprites.
    req.outlinePx = art.rimWidth > 0 ? std::max(1, int(std::lround(art.rimWidth * float(h)))) : 0;
    req.wrap = false;
    req.shrinkToFit = false;
    TextImage img = TextEngine::Render(req);
    out.assign(size_t(w) * h, 0);
    // No fill comes back when the text engine has no usable font. `out` is already cleared to full
    // size by then.
    if (img.fill.empty()) return false;
    // Centred across, but placed by baseline downwards: with baseline 0.78 and h = 200 the letters
    // stand on row 156. Text wider than `w` gives a negative x0, and `over` skips what falls
    // outside.
    int x0 = (w - img.width) / 2, y0 = int(std::lround(art.baseline * float(h))) - img.baseline;
    // The outline mask has `o` extra pixels on each side, hence its own row width and the shift by
    // -o when it is drawn.
    int o = img.outlinePx, ow = img.width + 2 * o;
    // Blends one colour through an alpha mask over what is in `out`, in straight alpha. Colours
    // are weighted by their alphas and divided by the combined alpha `ra`, which is above zero
    // because masks of zero are skipped first.
    auto over = [&](const std::vector<uint8_t>& alpha, int stride, int dx, int dy, Color c) {
        float ca = std::clamp(c.a, 0.0f, 1.0f);
        for (int y = 0; y < h; ++y) {
            int sy = y - dy;
            // The mask's height is not passed in; a row counts as present if it ends within the
            // buffer.
            if (sy < 0 || size_t(sy + 1) * stride > alpha.size()) continue;
            for (int x = 0; x < w; ++x) {
                int sx = x - dx;
                if (sx < 0 || sx >= stride) continue;
                float a = alpha[size_t(sy) * stride + sx] / 255.0f * ca;
                if (a <= 0) continue;
                uint32_t& p = out[size_t(y) * w + x];
                float da = (p >> 24) / 255.0f, ra = a + da * (1 - a);
                auto mix = [&](float src, uint32_t dst) {
                    return Channel((src * a + dst / 255.0f * da * (1 - a)) / ra);
                };
                p = Channel(ra) << 24 | mix(c.r, (p >> 16) & 0xFF) << 16 | mix(c.g, (p >> 8) & 0xFF) << 8 |
                    mix(c.b, p & 0xFF);
            }
        }
    };
    if (o > 0) over(img.outline, ow, x0 - o, y0 - o, art.rim);
    over(img.fill, img.width, x0, y0, art.fill);
    return true;
}

}  // namespace

namespace {

Vector2 PixelSize(const ImageSource& source) {
    return source.pixelSize;
}

// Linking the rasteriser installs it before any sprite is made.
[[maybe_unused]] const bool gInstalled =
    SpriteBackend::Install({&LoadSource, &SvgSource, &TextSource, &PixelSize});

}  // namespace

namespace SpriteCache {

// A raster image ignores `w` and `h` beyond the check for positive values: `argb` then has the
// image's own dimensions, which the caller must take from the source, as TextureFor does.
bool Rasterize(const Sprite& sprite, int w, int h, std::vector<uint32_t>& argb) {
    const SpriteData* d = sprite.data();
    if (!d || !d->source || w <= 0 || h <= 0) return false;
    ImageSource& src = *d->source;
    if (src.svg) return RenderSvg(src, w, h, argb);
    if (src.text) return RenderText(*src.text, w, h, argb);
    // Raster images are handed over as they are; the renderer scales them.
    SDL_Surface* s = src.raster;
    argb.resize(size_t(s->w) * s->h);
    // Copied row by row because the surface's pitch may include padding, while `argb` is packed.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&argb[size_t(y) * s->w], static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch,
                    size_t(s->w) * 4);
    return true;
}

SDL_Texture* TextureFor(const Sprite& sprite, Vector2 pixels) {
    const SpriteData* d = sprite.data();
    if (!d || !d->source || !Gfx::ready()) return nullptr;
    ImageSource& src = *d->source;
    std::pair<int, int> step{0, 0};
    int w = 0, h = 0;
    if (src.svg || src.text) {
        // Rounds to the nearest power of 1.1: 100 pixels gives 48.3, so step 48. The absolute
        // value handles negative sizes, and the floor of 1 keeps the logarithm from going below
        // zero.
        auto stepOf = [](float px) {
            return int(std::lround(std::log(std::max(std::abs(px), 1.0f)) / BUCKET_STEP));
        };
        // The top of the step's range, so textures are only ever scaled down.
        auto sideOf = [](int step) {
            // Step 48 gives exp(48.5 * BUCKET_STEP) = 101.8, so 102 pixels. The size limit is
            // applied before the conversion to int, so a huge step cannot overflow it.
            return std::max(1, int(std::ceil(std::min(float(Gfx::MAX_TEXTURE_SIDE),
                                                      std::exp((step + 0.5f) * BUCKET_STEP)))));
        };
        step = {stepOf(pixels.x), stepOf(pixels.y)};
        w = sideOf(step.first);
        h = sideOf(step.second);
    }
    // Raster images stay at step (0, 0) and so share one texture for all sizes. The entry is
    // created here; if rasterising fails its texture stays null and the next call tries again.
    Bucket& b = src.buckets[step];
    if (b.texture && b.generation == Gfx::generation()) {
        b.lastUsed = Gfx::frame();
        return b.texture;
    }
    std::vector<uint32_t> argb;
    if (src.raster) {
        w = src.raster->w;
        h = src.raster->h;
    }
    if (!Rasterize(sprite, w, h, argb)) return nullptr;
    b.texture = Gfx::CreateTexture(argb.data(), w, h);
    b.generation = Gfx::generation();
    b.lastUsed = Gfx::frame();
    return b.texture;
}

// Visits every live source and drops its stale textures, then removes entries whose source is
// gone. The locked pointer keeps a source alive while its buckets are being erased.
void Trim() {
    std::erase_if(gSources, [](const auto& entry) {
        auto source = entry.second.lock();
        if (!source) return true;
        std::erase_if(source->buckets, [](const auto& bucket) {
            const Bucket& b = bucket.second;
            if (!Gfx::Stale(b.generation, b.lastUsed)) return false;
            // Bucket has no destructor, so the texture must be destroyed before its entry is
            // erased.
            Gfx::DestroyTexture(b.texture, b.generation);
            return true;
        });
        return false;
    });
    SpriteBackend::ForgetUnused();
}

}  // namespace SpriteCache
