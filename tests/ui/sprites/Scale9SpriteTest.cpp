#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/scene/SpriteFrameTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace bolt {
namespace scale9_sprite_test {

using renderer_test::colorNear;
using ui::Scale9Sprite;

const Color4B kRed(255, 0, 0, 255);
const Color4B kYellow(255, 255, 0, 255);
const Color4B kWhite(255, 255, 255, 255);
const Color4B kMagenta(255, 0, 255, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// A 30 x 30 image cut in 10-pixel bands: the corners red (top left), yellow (top right), white
// (bottom left) and magenta (bottom right), the four edges green and the centre blue.
Color4B bandColor(int x, int y) {
    const int col = x / 10, row = y / 10;
    if (col == 1 && row == 1) return kBlue;
    if (col == 1 || row == 1) return kGreen;
    if (row == 0) return col == 0 ? kRed : kYellow;
    return col == 0 ? kWhite : kMagenta;
}

struct Box {
    int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
};

class Scale9SpriteTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
        bands = sprite_test::makeTexture(30, 30, bandColor);
        ASSERT_NE(bands, nullptr);
    }

    // A node on the band image with 10-point insets, its bottom-left corner at (x, y).
    Scale9Sprite* bandNode(const Size& size, float x = 100, float y = 100) {
        Scale9Sprite* node = Scale9Sprite::create();
        EXPECT_TRUE(node->init(Sprite::createWithTexture(bands), Rect::ZERO, Rect(10, 10, 10, 10)));
        node->setAnchorPoint(Vec2::ZERO);
        node->setContentSize(size);
        node->setPosition(x, y);
        return node;
    }

    void render(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // The box of the pixels of one colour (x, y from the bottom left, inclusive).
    static Box boxOf(const Color4B& color) {
        const std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
        Box box;
        for (int y = 0; y < renderer_test::kHeight; ++y) {
            for (int x = 0; x < renderer_test::kWidth; ++x) {
                const sim::RGBA p =
                    sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
                if (std::abs(p.r - color.r) > 3 || std::abs(p.g - color.g) > 3 ||
                    std::abs(p.b - color.b) > 3) {
                    continue;
                }
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
        return box;
    }
    static void expectBox(const Color4B& color, const Box& expected, const char* what) {
        const Box box = boxOf(color);
        EXPECT_EQ(box.left, expected.left) << what;
        EXPECT_EQ(box.bottom, expected.bottom) << what;
        EXPECT_EQ(box.right, expected.right) << what;
        EXPECT_EQ(box.top, expected.top) << what;
    }

    Texture2D* bands = nullptr;
};

struct Placement {
    const char* name;
    Sprite* (Scale9Sprite::*slice)() const;
    Vec2 anchor, position, scale;
};

// ---- geometry ----

TEST_F(Scale9SpriteTest, NineSlicesStretchOnlyTheCentreAndTheEdges) {
    // 30 x 30, insets 10, size 100 x 60: stretches 8 and 4.
    Scale9Sprite* node = bandNode(Size(100, 60));
    ASSERT_NE(node->getSprite(), nullptr);
    EXPECT_EQ(node->getSlices().size(), 9);
    node->refreshBeforeVisit();

    const std::vector<Placement> table = {
        {"bottom-left", &Scale9Sprite::getBottomLeftSprite, {1, 1}, {10, 10}, {1, 1}},
        {"bottom-right", &Scale9Sprite::getBottomRightSprite, {0, 1}, {90, 10}, {1, 1}},
        {"top-left", &Scale9Sprite::getTopLeftSprite, {1, 0}, {10, 50}, {1, 1}},
        {"top-right", &Scale9Sprite::getTopRightSprite, {0, 0}, {90, 50}, {1, 1}},
        {"left", &Scale9Sprite::getLeftSprite, {1, 0.5f}, {10, 30}, {1, 4}},
        {"right", &Scale9Sprite::getRightSprite, {0, 0.5f}, {90, 30}, {1, 4}},
        {"top", &Scale9Sprite::getTopSprite, {0.5f, 0}, {50, 50}, {8, 1}},
        {"bottom", &Scale9Sprite::getBottomSprite, {0.5f, 1}, {50, 10}, {8, 1}},
        {"centre", &Scale9Sprite::getCenterSprite, {0.5f, 0.5f}, {50, 30}, {8, 4}},
    };
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        Sprite* slice = (node->*p.slice)();
        ASSERT_NE(slice, nullptr);
        EXPECT_TRUE(slice->getAnchorPoint().equalsWithin(p.anchor));
        EXPECT_TRUE(slice->getPosition().equalsWithin(p.position))
            << slice->getPosition().x << "," << slice->getPosition().y;
        EXPECT_FLOAT_EQ(slice->getScaleX(), p.scale.x);
        EXPECT_FLOAT_EQ(slice->getScaleY(), p.scale.y);
        EXPECT_TRUE(slice->getContentSize().equalsWithin(Size(10, 10)));
        // Not a child: the node alone visits its slices.
        EXPECT_EQ(slice->getParent(), nullptr);
    }
    EXPECT_EQ(node->getChildrenCount(), 0u);
    // The top row is the one that starts at texture y 0.
    EXPECT_TRUE(node->getTopLeftSprite()->getTextureRect().equalsWithin(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(node->getBottomRightSprite()->getTextureRect().equalsWithin(Rect(20, 20, 10, 10)));
}

TEST_F(Scale9SpriteTest, DrawnCornersKeepTheirSizeWhileTheCentreFillsTheRest) {
    Scale9Sprite* node = bandNode(Size(300, 150));
    render(node);
    expectBox(kWhite, {100, 100, 109, 109}, "bottom-left corner");
    expectBox(kMagenta, {390, 100, 399, 109}, "bottom-right corner");
    expectBox(kRed, {100, 240, 109, 249}, "top-left corner");
    expectBox(kYellow, {390, 240, 399, 249}, "top-right corner");
    expectBox(kBlue, {110, 110, 389, 239}, "centre");
    expectBox(kGreen, {100, 100, 399, 249}, "edges");
    // Nine quads of one texture and blend function go out in one draw call.
    EXPECT_EQ(renderer->getDrawCallCount(), 1);

    // A new content size is laid out at the next visit.
    node->setContentSize(Size(60, 200));
    render(node);
    expectBox(kYellow, {150, 290, 159, 299}, "top-right corner after resizing");
    expectBox(kBlue, {110, 110, 149, 289}, "centre after resizing");
}

TEST_F(Scale9SpriteTest, ZeroInsetsCutThirdsAndReportZero) {
    Scale9Sprite* node = Scale9Sprite::create();
    node->init(Sprite::createWithTexture(bands), Rect::ZERO, Rect::ZERO);
    EXPECT_TRUE(node->getCapInsets().equalsWithin(Rect::ZERO));
    EXPECT_TRUE(node->getOriginalSize().equalsWithin(Size(30, 30)));
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(30, 30)));
    ASSERT_NE(node->getCenterSprite(), nullptr);
    EXPECT_TRUE(node->getCenterSprite()->getTextureRect().equalsWithin(Rect(10, 10, 10, 10)));
    EXPECT_TRUE(node->getTopRightSprite()->getTextureRect().equalsWithin(Rect(20, 0, 10, 10)));
}

TEST_F(Scale9SpriteTest, SmallSizesAndEmptyCentresAreNotClampedAndNeverDivideByZero) {
    // Smaller than the two corners: a negative stretch, applied as it is.
    Scale9Sprite* small = bandNode(Size(15, 30));
    small->refreshBeforeVisit();
    EXPECT_FLOAT_EQ(small->getCenterSprite()->getScaleX(), -0.5f);
    EXPECT_FLOAT_EQ(small->getCenterSprite()->getScaleY(), 1.0f);
    EXPECT_TRUE(small->getTopRightSprite()->getPosition().equalsWithin(Vec2(5, 20)));

    // A centre of width 0: no centre, top or bottom slice; the corners still reach the edges.
    Scale9Sprite* noWidth = bandNode(Size(100, 60));
    noWidth->setCapInsets(Rect(10, 10, 0, 10));
    EXPECT_EQ(noWidth->getCenterSprite(), nullptr);
    EXPECT_EQ(noWidth->getTopSprite(), nullptr);
    EXPECT_EQ(noWidth->getBottomSprite(), nullptr);
    EXPECT_EQ(noWidth->getSlices().size(), 6);
    noWidth->refreshBeforeVisit();
    for (Sprite* s : {noWidth->getTopRightSprite(), noWidth->getRightSprite(), noWidth->getLeftSprite()}) {
        EXPECT_TRUE(std::isfinite(s->getPositionX()) && std::isfinite(s->getPositionY()));
        EXPECT_TRUE(std::isfinite(s->getScaleX()) && std::isfinite(s->getScaleY()));
    }
    // The right column is 20 wide: it ends at the content's right edge.
    EXPECT_FLOAT_EQ(noWidth->getTopRightSprite()->getPositionX(), 80.0f);
    EXPECT_FLOAT_EQ(noWidth->getLeftSprite()->getScaleY(), 4.0f);
}

TEST_F(Scale9SpriteTest, TrimmedFramesClipSlicesAndShiftTheCentre) {
    // The frame shows 15 x 30 pixels of a 30 x 30 image whose left half was trimmed away.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(bands, Rect(0, 0, 15, 30), false, Vec2(7.5f, 0), Size(30, 30));
    Scale9Sprite* node = Scale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(30, 30)));
    // The left column lies wholly in the trimmed part.
    EXPECT_EQ(node->getTopLeftSprite(), nullptr);
    EXPECT_EQ(node->getLeftSprite(), nullptr);
    EXPECT_EQ(node->getBottomLeftSprite(), nullptr);
    ASSERT_NE(node->getCenterSprite(), nullptr);
    EXPECT_TRUE(node->getCenterSprite()->getTextureRect().equalsWithin(Rect(0, 10, 5, 10)));
    EXPECT_TRUE(node->getTopRightSprite()->getTextureRect().equalsWithin(Rect(5, 0, 10, 10)));

    // The clipped centre lies 2.5 to the right of the untrimmed one, times the stretch.
    node->setContentSize(Size(50, 30));
    node->refreshBeforeVisit();
    EXPECT_TRUE(node->getCenterSprite()->getPosition().equalsWithin(Vec2(10 + 15 + 3 * 2.5f, 15)));
    EXPECT_TRUE(node->getTopSprite()->getPosition().equalsWithin(Vec2(10 + 15 + 3 * 2.5f, 20)));
    EXPECT_TRUE(node->getRightSprite()->getPosition().equalsWithin(Vec2(40, 15)));
}

TEST_F(Scale9SpriteTest, RotatedFramesTakeTheirSlicesByTheQuarterTurn) {
    // 30 x 20 as displayed, stored turned in a 20 x 30 part of the texture.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(bands, Rect(0, 0, 30, 20), true, Vec2::ZERO, Size(30, 20));
    Scale9Sprite* node = Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 5, 10, 10));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(30, 20)));
    ASSERT_EQ(node->getSlices().size(), 9);
    for (Node* slice : node->getSlices()) EXPECT_TRUE(static_cast<Sprite*>(slice)->isTextureRectRotated());
    EXPECT_TRUE(node->getTopLeftSprite()->getTextureRect().equalsWithin(Rect(15, 0, 10, 5)));
    EXPECT_TRUE(node->getCenterSprite()->getTextureRect().equalsWithin(Rect(5, 10, 10, 10)));
    EXPECT_TRUE(node->getBottomRightSprite()->getTextureRect().equalsWithin(Rect(0, 20, 10, 5)));
    // Displayed sizes are those of the unrotated image.
    EXPECT_TRUE(node->getTopLeftSprite()->getContentSize().equalsWithin(Size(10, 5)));
}

// ---- insets, sizes and the slicing switch ----

TEST_F(Scale9SpriteTest, CapInsetsAndEdgeInsetsRebuildButKeepTheContentSize) {
    Scale9Sprite* node = bandNode(Size(100, 60));
    node->setPreferredSize(Size(120, 80));
    EXPECT_TRUE(node->getPreferredSize().equalsWithin(Size(120, 80)));

    node->setCapInsets(Rect(5, 6, 15, 12));
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(120, 80)));
    EXPECT_TRUE(node->getPreferredSize().equalsWithin(Size(30, 30)));
    EXPECT_FLOAT_EQ(node->getInsetLeft(), 5);
    EXPECT_FLOAT_EQ(node->getInsetTop(), 6);
    EXPECT_FLOAT_EQ(node->getInsetRight(), 10);
    EXPECT_FLOAT_EQ(node->getInsetBottom(), 12);
    EXPECT_TRUE(node->getTopLeftSprite()->getContentSize().equalsWithin(Size(5, 6)));

    node->setInsetRight(4);
    EXPECT_TRUE(node->getCapInsets().equalsWithin(Rect(5, 6, 21, 12)));
    EXPECT_TRUE(node->getBottomRightSprite()->getContentSize().equalsWithin(Size(4, 12)));
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(120, 80)));

    // Four zero edges mean the default thirds again.
    node->setInsetLeft(0);
    node->setInsetTop(0);
    node->setInsetRight(0);
    node->setInsetBottom(0);
    EXPECT_TRUE(node->getCapInsets().equalsWithin(Rect::ZERO));
    EXPECT_TRUE(node->getCenterSprite()->getContentSize().equalsWithin(Size(10, 10)));
}

TEST_F(Scale9SpriteTest, SlicingOffDrawsTheWholeImageUnstretched) {
    Scale9Sprite* node = bandNode(Size(300, 150));
    node->setScale9Enabled(false);
    EXPECT_TRUE(node->getSlices().empty());
    EXPECT_EQ(node->getCenterSprite(), nullptr);
    render(node);
    // The 30 x 30 image at the node's centre (250, 175), as it is.
    expectBox(kBlue, {245, 170, 254, 179}, "whole image's centre");
    expectBox(kRed, {235, 180, 244, 189}, "whole image's top-left corner");

    // Anchors follow while slicing is off.
    node->setAnchorPoint(Vec2(1, 1));
    render(node);
    // The node's rectangle now spans (-200, -50) to (100, 100); the image sits in its top right.
    expectBox(kBlue, {80, 80, 89, 89}, "whole image anchored at the top right");

    node->setScale9Enabled(false);  // the same value: nothing happens
    node->setScale9Enabled(true);
    EXPECT_EQ(node->getSlices().size(), 9);
    // The content size goes back to the original size with the rebuild.
    EXPECT_TRUE(node->getContentSize().equalsWithin(Size(30, 30)));
}

TEST_F(Scale9SpriteTest, FlippingChangesOnlyTheSignOfTheStoredScale) {
    Scale9Sprite* node = bandNode(Size(100, 60));
    node->setScaleX(2);
    node->setFlippedX(true);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->Node::getScaleX(), -2);
    node->setScale(3);
    EXPECT_FLOAT_EQ(node->Node::getScaleX(), -3);
    EXPECT_FLOAT_EQ(node->getScale(), 3);
    node->setFlippedX(false);
    EXPECT_FLOAT_EQ(node->Node::getScaleX(), 3);

    node->setFlippedY(true);
    node->setScale(1);
    render(node);
    // Mirrored about the node's bottom edge: the red top-left corner is now at the bottom left.
    expectBox(kRed, {100, 40, 109, 49}, "flipped top-left corner");
}

// ---- sources ----

TEST_F(Scale9SpriteTest, ImageSourcesFilesFramesAndBatchNodes) {
    const std::string file = writePng("bar.png", 30, 30);
    Scale9Sprite* fromFile = Scale9Sprite::create(Rect(10, 10, 10, 10), file);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_TRUE(fromFile->getContentSize().equalsWithin(Size(30, 30)));
    EXPECT_EQ(fromFile->getSlices().size(), 9);
    EXPECT_EQ(fromFile->getCenterSprite()->getTexture(), fromFile->getSprite()->getTexture());

    // An image that cannot be loaded: an empty node that draws nothing.
    Scale9Sprite* missing = Scale9Sprite::create("no/such/image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getSprite(), nullptr);
    render(missing);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    // Empty in, empty out.
    Scale9Sprite* copy = missing->resizableSpriteWithCapInsets(Rect(1, 1, 1, 1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, missing);
    EXPECT_EQ(copy->getSprite(), nullptr);

    // Frames by name.
    frames->addSpriteFrame(SpriteFrame::createWithTexture(bands, Rect(0, 0, 30, 30)), "bands");
    Scale9Sprite* named = Scale9Sprite::createWithSpriteFrameName("bands", Rect(10, 10, 10, 10));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getSprite()->getTexture(), bands);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("nope"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);

    // A new frame replaces the image, resets the content size and sets the edge insets.
    named->setContentSize(Size(200, 100));
    named->setSpriteFrame(SpriteFrame::createWithTexture(bands, Rect(0, 0, 20, 20)), Rect(5, 5, 10, 10));
    EXPECT_TRUE(named->getContentSize().equalsWithin(Size(20, 20)));
    EXPECT_FLOAT_EQ(named->getInsetRight(), 5);
    EXPECT_FLOAT_EQ(named->getInsetBottom(), 5);

    // A resizable copy shows the same picture with other insets, through a sprite of its own.
    Scale9Sprite* resized = named->resizableSpriteWithCapInsets(Rect(2, 2, 16, 16));
    ASSERT_NE(resized, nullptr);
    EXPECT_NE(resized->getSprite(), named->getSprite());
    EXPECT_EQ(resized->getSprite()->getTexture(), bands);
    EXPECT_TRUE(resized->getOriginalSize().equalsWithin(Size(20, 20)));
    EXPECT_TRUE(resized->getTopLeftSprite()->getContentSize().equalsWithin(Size(2, 2)));
}

// ---- looks ----

TEST_F(Scale9SpriteTest, GrayStateDrawsLuminanceAndTheNormalStateComesBack) {
    Scale9Sprite* node = bandNode(Size(300, 150));
    node->setState(1);
    render(node);
    // 0.2126 red, 0.7152 green, 0.0722 blue.
    EXPECT_TRUE(colorNear(renderer_test::pixel(250, 175), Color4B(18, 18, 18, 255), 3));
    EXPECT_TRUE(colorNear(renderer_test::pixel(105, 245), Color4B(54, 54, 54, 255), 3));
    EXPECT_TRUE(colorNear(renderer_test::pixel(250, 105), Color4B(182, 182, 182, 255), 3));
    // One gray program for every call and every node.
    GLProgram* gray = GLProgramCache::getInstance()->getGLProgram(Scale9Sprite::GRAY_PROGRAM_KEY);
    ASSERT_NE(gray, nullptr);
    bandNode(Size(10, 10))->setState(1);
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(Scale9Sprite::GRAY_PROGRAM_KEY), gray);

    node->setState(0);
    render(node);
    EXPECT_TRUE(colorNear(renderer_test::pixel(250, 175), kBlue));

    // A reload draws with the normal program until the state is set again.
    node->setState(1);
    node->setCapInsets(Rect(10, 10, 10, 10));
    render(node);
    EXPECT_TRUE(colorNear(renderer_test::pixel(250, 175), kBlue));
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachEverySlice) {
    Scale9Sprite* node = bandNode(Size(100, 60));
    node->setColor(Color3B(255, 0, 0));
    node->setOpacity(128);
    for (Node* slice : node->getSlices()) {
        EXPECT_EQ(slice->getDisplayedColor(), Color3B(255, 0, 0));
        EXPECT_EQ(slice->getDisplayedOpacity(), 128);
    }
    EXPECT_EQ(node->getSprite()->getDisplayedColor(), Color3B(255, 0, 0));

    // A rebuild hands the node's colour to the new slices.
    node->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_EQ(node->getCenterSprite()->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(node->getCenterSprite()->getDisplayedOpacity(), 128);

    node->disableCascadeColor();
    node->disableCascadeOpacity();
    EXPECT_EQ(node->getCenterSprite()->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(node->getCenterSprite()->getDisplayedOpacity(), 255);
    EXPECT_EQ(node->getSprite()->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(node->getSprite()->getDisplayedOpacity(), 128);

    // The blend function of the image goes to every slice.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    for (Node* slice : node->getSlices())
        EXPECT_EQ(static_cast<Sprite*>(slice)->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getSprite()->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(Scale9SpriteTest, SlicesRunWithTheNodeAndLeaveWhenRebuilt) {
    Scale9Sprite* node = bandNode(Size(100, 60));
    node->onEnter();
    for (Node* slice : node->getSlices()) EXPECT_TRUE(slice->isRunning());

    Sprite* old = node->getCenterSprite();
    old->retain();
    node->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_FALSE(old->isRunning());
    EXPECT_NE(node->getCenterSprite(), old);
    old->release();
    for (Node* slice : node->getSlices()) EXPECT_TRUE(slice->isRunning());

    node->setCameraMask(4, false);
    for (Node* slice : node->getSlices()) EXPECT_EQ(slice->getCameraMask(), 4);
    node->onExit();
    for (Node* slice : node->getSlices()) EXPECT_FALSE(slice->isRunning());
}

// A handler that takes the node off the stage while its children enter leaves the slices out with
// it, and one that puts it back on the stage while its children exit leaves them running with it.
TEST_F(Scale9SpriteTest, SlicesFollowTheNodeThatAHandlerMovesDuringItsEnterOrExit) {
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "enter" : "exit");
        RefPtr<Node> stage(Node::create());
        stage->onEnter();
        Node* holder = Node::create();
        stage->addChild(holder);
        RefPtr<Scale9Sprite> node(bandNode(Size(100, 60)));
        Node* child = Node::create();
        node->addChild(child);
        if (entering) {
            child->setOnEnterCallback([&] { node->removeFromParent(); });
            holder->addChild(node.get());
        } else {
            holder->addChild(node.get());
            child->setOnExitCallback([&] {
                node->removeFromParent();
                stage->addChild(node.get());
            });
            holder->removeFromParent();
        }
        EXPECT_EQ(node->isRunning(), !entering);
        for (Node* slice : node->getSlices()) EXPECT_EQ(slice->isRunning(), !entering);
        child->setOnEnterCallback(nullptr);
        child->setOnExitCallback(nullptr);
        stage->onExit();
    }
}

// A node dropped while it runs (a script entered it by hand) runs none of its slices' handlers
// from its destructor: the slices are let go of as any child.
TEST_F(Scale9SpriteTest, ADyingNodeRunsNoneOfItsSlicesHandlers) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    Scale9Sprite* node = bandNode(Size(100, 60));
    node->onEnter();
    Sprite* centre = node->getCenterSprite();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(centre->isRunning());
    centre->retain();
    engine->onEvent = [](const fake_engine::FakeScriptEngine::Received& event) {
        ADD_FAILURE() << "a handler ran for " << event.object << " (event " << event.action << ")";
    };
    scene_test::drainAutoreleasePool();
    engine->onEvent = nullptr;
    EXPECT_EQ(centre->getParent(), nullptr);
    EXPECT_EQ(centre->getReferenceCount(), 1u);
    centre->release();
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

}  // namespace scale9_sprite_test
}  // namespace bolt
