// The SDL-free image-size reader against the decoders the game draws with: a
// sprite must be as large on the ranking server (which has no librsvg or
// SDL_image) as in the game, or the server's replays would play other rounds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/graphics.h"
#include "platform/render/image_size.h"
#include "platform/render/render.h"
#include "platform/render/sprite_internal.h"
#include "platform/scene/assets.h"
#include "support/temp_dir.h"

namespace {

// The size a sprite without a size of its own takes when the drawing
// backend decodes its image (at 100 pixels per unit).
Vector2 DecodedSize(const Sprite& sprite) {
    std::vector<uint32_t> argb;
    // Only a sprite the backend decoded has pixels: this is not the reader's size.
    EXPECT_TRUE(SpriteCache::Rasterize(sprite, 1, 1, argb)) << sprite.key();
    return sprite.size();
}

// The sprite comes out exactly as large from the reader's pixels.
void ExpectSame(std::optional<Vector2> read, Vector2 decoded, const std::string& what) {
    ASSERT_TRUE(read.has_value()) << what;
    Vector2 sized = *read / 100;
    EXPECT_EQ(sized.x, decoded.x) << what;
    EXPECT_EQ(sized.y, decoded.y) << what;
}

TEST(ImageSizeTest, EveryDrawingOfTheGameReadsAsItsDecoderSizesIt) {
    namespace fs = std::filesystem;
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Assets::Dir())) {
        std::string ext = entry.path().extension().string();
        if (ext != ".svg" && ext != ".png") continue;
        std::string relative = fs::relative(entry.path(), Assets::Dir()).string();
        std::string error;
        ExpectSame(ImageSize::OfFile(entry.path().string(), error), DecodedSize(Sprite::Load(relative)),
                   relative + " " + error);
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

TEST(ImageSizeTest, SvgRootsReadAsLibrsvgSizesThem) {
    const char* cases[] = {
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="120px" height=' 80px '><rect/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="3cm"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="25.4mm" height="72pt"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="6pc" height="10.5"/>)",
        // No size of its own, or a relative one: the viewBox's.
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 150"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-5,-5,40,30" width="50%" height="50%"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" viewBox="0 0 10 20"/>)",
        // Nothing at all.
        R"(<svg xmlns="http://www.w3.org/2000/svg"><circle r="5"/></svg>)",
        // What may come before the root.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- width=\"1\" height=\"1\" -->\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
        "<svg\n  xmlns=\"http://www.w3.org/2000/svg\"\n  height=\"33\"\n  width=\"44\"><g/></svg>",
        R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" width="70" height="90"/>)",
    };
    int n = 0;
    for (const char* svg : cases) {
        std::string key = "image-size-case-" + std::to_string(n++), error;
        ExpectSame(ImageSize::OfSvg(svg, error), DecodedSize(Sprite::FromSvg(key, svg, {})), svg);
    }
}

TEST(ImageSizeTest, PngHeadersReadAsSdlImageSizesThem) {
    TempDir dir;
    ASSERT_TRUE(Graphics::Init(true, 37, 23));
    std::string path = dir / "shot.png";
    Graphics::Render();
    ASSERT_TRUE(Graphics::SavePng(path));
    Graphics::Shutdown();
    Screen::SetSize(1080, 2640);
    std::string error;
    ExpectSame(ImageSize::OfFile(path, error), DecodedSize(Sprite::Load(path)), path + " " + error);
    EXPECT_EQ(ImageSize::OfFile(path, error)->x, 37);
}

TEST(ImageSizeTest, WhatIsNoImageSaysWhy) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(ImageSize::OfFile(dir / "missing.svg", error));
    EXPECT_EQ(error, "file not found");
    EXPECT_FALSE(ImageSize::OfSvg("<html><body/></html>", error));
    EXPECT_FALSE(ImageSize::OfSvg("no markup at all", error));
    EXPECT_FALSE(ImageSize::OfSvg("<!-- an unclosed comment <svg width=\"1\" height=\"1\"/>", error));
    EXPECT_FALSE(ImageSize::OfPng(std::string("\x89PNG\r\n\x1a\n", 8), error));  // cut after the signature
    std::string zero("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\0\0\0\0\x05", 24);
    EXPECT_FALSE(ImageSize::OfPng(zero, error));
    EXPECT_EQ(error, "a PNG header without a size");
}

}  // namespace
