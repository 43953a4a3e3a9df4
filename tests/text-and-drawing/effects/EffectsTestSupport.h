#pragma once

// What the effect-node tests share: the font-file fixture's bundle folder, texture cache and
// headless surface, a white texture, a way to draw a node as a scene would, and pixel helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace effects_test {

// The box around the pixels for which a test holds (x and y from the bottom left, inclusive).
struct LitBox {
    int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
    bool empty() const { return right < 0; }
};

class EffectsTest : public font_files_test::FontFilesTest {
protected:
    void SetUp() override {
        FontFilesTest::SetUp();
        if (HasFatalFailure()) return;
        white = new Texture2D();
        const unsigned char texel[4] = {255, 255, 255, 255};
        ASSERT_TRUE(white->initWithRawData(texel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    }
    void TearDown() override {
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (white) white->release();
        FontFilesTest::TearDown();
    }

    // Draws the node as a scene would onto a cleared frame.
    void render(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    template <typename Test>
    static LitBox findBox(Test test) {
        const std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
        LitBox box;
        for (int y = 0; y < renderer_test::kHeight; ++y) {
            for (int x = 0; x < renderer_test::kWidth; ++x) {
                const sim::RGBA p =
                    sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
                if (!test(Color4B(p.r, p.g, p.b, p.a))) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
        return box;
    }

    Texture2D* white = nullptr;
};

}  // namespace effects_test
}  // namespace bolt
