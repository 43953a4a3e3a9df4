#pragma once

// What the grid tests share: the effect-node fixture (headless 960 x 640 surface, director with a
// 2D projection, a white texture, render and findBox) and solid squares to draw through grids.

#include <gtest/gtest.h>

#include "bolt/scene/sprites/Sprite.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
namespace grids_test {

using effects_test::LitBox;

class GridsTest : public effects_test::EffectsTest {
protected:
    // A square of the colour with its bottom-left corner at (x, y).
    Sprite* square(const Color3B& color, float x, float y, float size) {
        Sprite* s = Sprite::createWithTexture(white);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        s->setTextureRect(Rect(0, 0, size, size));
        s->setColor(color);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        return s;
    }

    static bool isRed(const Color4B& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
    static bool isGreen(const Color4B& p) { return p.g > 200 && p.r < 60 && p.b < 60; }
    static LitBox redBox() { return findBox(isRed); }
    static LitBox greenBox() { return findBox(isGreen); }
};

// Prints a box for failure messages.
inline ::testing::AssertionResult boxIs(const LitBox& box, int left, int bottom, int right, int top,
                                        int tolerance = 1) {
    const auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (!box.empty() && near(box.left, left) && near(box.bottom, bottom) && near(box.right, right) &&
        near(box.top, top)) {
        return ::testing::AssertionSuccess();
    }
    if (box.empty()) return ::testing::AssertionFailure() << "nothing lit";
    return ::testing::AssertionFailure()
           << "box (" << box.left << ", " << box.bottom << ") .. (" << box.right << ", " << box.top << ")";
}

}  // namespace grids_test
}  // namespace bolt
