#include <gtest/gtest.h>

#include "bolt/renderer/GL.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/text-and-drawing/effects/ClippingNode.h"
#include "bolt/text-and-drawing/effects/ClippingRectangleNode.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"
#include "tests/ui/layouts/LayoutTestSupport.h"

namespace bolt {
namespace layout_clipping_test {

using layout_test::LayoutTest;
using layout_test::ProbeWidget;
using renderer_test::kBlack;
using renderer_test::kRed;
using ui::Layout;
using Clip = ui::Layout::ClipKind;

const Color4B kGreen = layout_test::kNormalColor;

class LayoutClippingTest : public LayoutTest {
protected:
    // A clipping layout with the given kind, its bottom-left corner at (x, y) of its parent.
    static Layout* clipping(Clip kind, float x, float y, const Size& size) {
        Layout* layout = layoutAt(x, y, size);
        layout->setClippingType(kind);
        layout->setClippingEnabled(true);
        return layout;
    }
    // A green widget far larger than any clip, so that only the clip decides what shows.
    static ProbeWidget* flood() {
        ProbeWidget* widget = sized(Size(2000, 2000));
        widget->setPosition(Vec2(-1000, -1000));
        return widget;
    }
    // Every clip has given its stencil bit back and the GL state is as before the frame.
    static void expectStateRestored() {
        EXPECT_EQ(StencilBits::currentLayer(), -1);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        GLint func = 0;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        EXPECT_EQ(func, GL_ALWAYS);
    }
    static void expectRect(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.01f);
        EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.01f);
        EXPECT_NEAR(actual.size.width, expected.size.width, 0.01f);
        EXPECT_NEAR(actual.size.height, expected.size.height, 0.01f);
    }
};

TEST_F(LayoutClippingTest, EitherKindClipsChildrenToTheLayout) {
    for (Clip kind : {Clip::STENCIL, Clip::SCISSOR}) {
        SCOPED_TRACE(kind == Clip::STENCIL ? "stencil" : "scissor");
        scene->removeAllChildren();
        Layout* layout = clipping(kind, 100, 100, Size(200, 100));
        layout->addChild(flood());
        scene->addChild(layout);
        render(scene);
        expectPixels({{101, 101, kGreen},
                      {200, 150, kGreen},
                      {298, 198, kGreen},
                      {98, 150, kBlack},
                      {302, 150, kBlack},
                      {200, 202, kBlack},
                      {200, 98, kBlack}});
        expectStateRestored();
    }
}

TEST_F(LayoutClippingTest, NestedStencilLayoutsDrawOnlyInTheIntersection) {
    Layout* outer = clipping(Clip::STENCIL, 100, 100, Size(200, 200));
    Layout* inner = clipping(Clip::STENCIL, 150, 150, Size(200, 200));  // world 250..450
    inner->addChild(flood());
    outer->addChild(inner);
    // Drawn after the inner layout: clipped by the outer one alone, so its state came back.
    ProbeWidget* after = sized(Size(60, 20));
    after->setPosition(Vec2(-30, 0));  // world x 70..130, y 100..120
    outer->addChild(after, 1);
    scene->addChild(outer);
    render(scene);
    expectPixels({{275, 275, kGreen},
                  {298, 298, kGreen},
                  {350, 350, kBlack},  // in the inner layout only
                  {200, 260, kBlack},  // in the outer layout only
                  {110, 110, kGreen},  // the later sibling, inside the outer layout
                  {90, 110, kBlack}});
    expectStateRestored();
}

TEST_F(LayoutClippingTest, StencilLayoutInsideAClippingNodeTakesTheNextBit) {
    ClippingNode* clip = ClippingNode::create(LayerColor::create(kRed, 200, 200));  // 0..200
    Layout* layout = clipping(Clip::STENCIL, 100, 100, Size(200, 200));             // 100..300
    layout->addChild(flood());
    clip->addChild(layout);
    scene->addChild(clip);
    render(scene);
    expectPixels({{150, 150, kGreen}, {250, 150, kBlack}, {150, 250, kBlack}, {50, 50, kBlack}});
    expectStateRestored();
}

TEST_F(LayoutClippingTest, NestedScissorRectangleIsCutByTheOuterOne) {
    Layout* outer = clipping(Clip::SCISSOR, 100, 100, Size(200, 200));
    // Lies partly below the outer layout's bottom edge.
    Layout* inner = clipping(Clip::SCISSOR, 50, -50, Size(100, 100));
    inner->addChild(flood());
    outer->addChild(inner);
    scene->addChild(outer);
    render(scene);
    expectRect(inner->getClippingRect(), Rect(150, 100, 100, 50));
    EXPECT_EQ(inner->getClippingParent(), outer);
    expectPixels({{200, 125, kGreen}, {200, 75, kBlack}, {260, 125, kBlack}});
    expectStateRestored();
}

TEST_F(LayoutClippingTest, ScissorFollowsAMovedLayoutOrAncestor) {
    Node* holder = Node::create();
    scene->addChild(holder);
    Layout* outer = clipping(Clip::SCISSOR, 100, 100, Size(200, 200));
    Layout* inner = clipping(Clip::SCISSOR, 50, 50, Size(100, 100));
    inner->addChild(flood());
    outer->addChild(inner);
    holder->addChild(outer);
    render(scene);
    expectRect(inner->getClippingRect(), Rect(150, 150, 100, 100));

    holder->setPosition(Vec2(300, 0));  // an ancestor that is not a layout moves
    render(scene);
    expectRect(outer->getClippingRect(), Rect(400, 100, 200, 200));
    expectRect(inner->getClippingRect(), Rect(450, 150, 100, 100));
    expectPixels({{500, 200, kGreen}, {200, 200, kBlack}});

    inner->setPosition(Vec2(150, 150));  // the layout itself moves, half out of its parent
    render(scene);
    expectRect(inner->getClippingRect(), Rect(550, 250, 50, 50));
    expectPixels({{575, 275, kGreen}, {625, 275, kBlack}, {500, 200, kBlack}});

    holder->setScale(0.5f);
    render(scene);
    expectRect(outer->getClippingRect(), Rect(350, 50, 100, 100));
    expectStateRestored();
}

TEST_F(LayoutClippingTest, ScissorInsideAClippingRectangleNodeKeepsTheOverlap) {
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, 200, 640));
    Layout* layout = clipping(Clip::SCISSOR, 100, 100, Size(200, 100));
    layout->addChild(flood());
    clip->addChild(layout);
    // A sibling after the layout: the enclosing scissor box is back, not the layout's.
    ProbeWidget* after = sized(Size(300, 20));
    after->setPosition(Vec2(0, 300));
    clip->addChild(after);
    scene->addChild(clip);
    render(scene);
    expectPixels({{150, 150, kGreen}, {250, 150, kBlack}, {150, 310, kGreen}, {250, 310, kBlack}});
    expectStateRestored();
}

TEST_F(LayoutClippingTest, InvisibleOrUnclippedLayoutsDrawAsUsual) {
    Layout* layout = layoutAt(100, 100, Size(200, 100));
    layout->addChild(flood());
    scene->addChild(layout);
    render(scene);
    expectPixels({{50, 50, kGreen}, {500, 500, kGreen}});
    layout->setClippingEnabled(true);
    layout->setVisible(false);
    render(scene);
    expectPixels({{150, 150, kBlack}});
    expectStateRestored();
}

}  // namespace layout_clipping_test
}  // namespace bolt
