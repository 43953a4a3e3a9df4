#pragma once

// What the sprite and batch-node tests share: textures made in memory (a 4x4 sheet of coloured
// 16-pixel cells, and plain colours), and a fixture that draws a node tree on the headless surface.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace sprite_test {

// Sprites without a texture take the white one from the director's texture cache, which the
// director makes from this table: installed before main, whichever test makes the director first.
inline const bool kSpriteTextureCacheInstalled = [] {
    TextureCache::installDirectorHooks();
    return true;
}();

constexpr int kCell = 16;
constexpr int kCells = 4;
constexpr int kSheet = kCell * kCells;

// Cell (col, row) of the sheet; row 0 is the top row of the image.
inline Color4B cellColor(int col, int row) {
    return Color4B(static_cast<uint8_t>(15 + col * 80), static_cast<uint8_t>(15 + row * 80), 128, 255);
}

// An autoreleased texture of the pixels (row 0 at the top), sampled nearest so that cell borders
// stay sharp.
inline Texture2D* makeTexture(int width, int height, const std::function<Color4B(int x, int y)>& pixelAt,
                              bool premultiplied = false) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = pixelAt(x, y);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height,
                                          8, premultiplied)) {
        ADD_FAILURE() << "image not made";
        if (image) image->release();
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D();
    const bool ok = texture && texture->initWithImage(image);
    image->release();
    if (!ok) {
        ADD_FAILURE() << "texture not made";
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    texture->setAliasTexParameters();
    return texture;
}

inline Texture2D* makeSheet() {
    return makeTexture(kSheet, kSheet, [](int x, int y) { return cellColor(x / kCell, y / kCell); });
}

inline Texture2D* makeSolid(const Color4B& color, bool premultiplied = false) {
    return makeTexture(
        8, 8, [color](int, int) { return color; }, premultiplied);
}

class SpriteRenderingTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSpriteTextureCacheInstalled);
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        installSceneGraphHooks();
        ASSERT_NE(director->getTextureCache(),
                  nullptr);  // the renderer fixture clears the renderer's scene table
    }

    // Draws the tree as a scene would, onto a cleared frame.
    void render(Node* root) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        root->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // Colour of the pixel at (x, y), y up from the bottom of the 960x640 frame.
    static Color4B at(int x, int y) { return renderer_test::pixel(x, y); }
};

}  // namespace sprite_test
}  // namespace bolt
