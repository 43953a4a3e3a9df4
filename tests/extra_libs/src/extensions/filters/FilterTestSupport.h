#pragma once

// What the filter tests share: the sprite-frame fixture's director, texture cache, bundle folder
// and headless surface; images written into the bundle; drawing a node as a scene would; and the
// colour of a texel as the filters' shaders see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "bolt/extra_libs/src/extensions/filters/FilteredSprite.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace filter_test {

// A colour with channels in [0, 1], as a shader computes it.
struct Rgba {
    double r, g, b, a;
};

inline Color4B toBytes(const Rgba& c) {
    const auto byte = [](double v) {
        return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
    };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// The opaque texel most tests filter: (0.8, 0.4, 0.2, 1).
inline const Color4B kInput(204, 102, 51, 255);

inline Rgba toUnit(const Color4B& c) {
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

class FilterTest : public sprite_frame_test::FrameFilesTest {
protected:
    // The place sprites are drawn at: the middle of a 480 x 320 frame in window pixels.
    static constexpr int kX = 240;
    static constexpr int kY = 160;

    // An image of one colour in the bundle, through the texture cache.
    Texture2D* solidImage(const std::string& name, const Color4B& color, int width = 32, int height = 32) {
        image_fixtures::Bytes rgba(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = color.r;
            rgba[i + 1] = color.g;
            rgba[i + 2] = color.b;
            rgba[i + 3] = color.a;
        }
        return writeImage(name, width, height, rgba);
    }

    // An image whose texel (x, y from the top) is `colorAt(x, y)`.
    Texture2D* imageOf(const std::string& name, int width, int height,
                       const std::function<Color4B(int, int)>& colorAt) {
        image_fixtures::Bytes rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B c = colorAt(x, y);
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                rgba[i] = c.r;
                rgba[i + 1] = c.g;
                rgba[i + 2] = c.b;
                rgba[i + 3] = c.a;
            }
        }
        return writeImage(name, width, height, rgba);
    }

    Texture2D* writeImage(const std::string& name, int width, int height, const image_fixtures::Bytes& rgba) {
        const auto bytes = image_fixtures::encodeRgbaPng(width, height, rgba);
        file_test_folders::TempFolders::write(folders.bundle + name, std::string(bytes.begin(), bytes.end()));
        return textures->addImage(name);
    }

    // Draws the node as a scene would onto a cleared frame.
    void render(Node* node) {
        renderer->clearFrame();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // Lets the next filter of a kind compile its program again (counted by tests).
    static void forgetProgram(const char* key) { GLProgramCache::getInstance()->addGLProgram(nullptr, key); }
};

}  // namespace filter_test
}  // namespace bolt
