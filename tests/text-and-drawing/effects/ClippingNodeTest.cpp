#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ClippingNode.h"
#include "bolt/text-and-drawing/effects/ClippingRectangleNode.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
// Named rather than anonymous: in a unity build its helpers then hide, not clash with, others'.
namespace clipping_node_test {

using effects_test::EffectsTest;
using renderer_test::colorNear;
using renderer_test::kBlack;
using renderer_test::kBlue;
using renderer_test::kGreen;
using renderer_test::kRed;
using renderer_test::pixel;

struct Probe {
    int x, y;
    Color4B expected;
};

class ClippingNodeTest : public EffectsTest {
protected:
    // A solid rectangle whose bottom-left corner is at (x, y).
    static LayerColor* box(const Color4B& color, float x, float y, float w, float h) {
        LayerColor* layer = LayerColor::create(color, w, h);
        layer->setPosition(x, y);
        return layer;
    }
    static LayerColor* fullScreen(const Color4B& color) {
        return LayerColor::create(color, renderer_test::kWidth, renderer_test::kHeight);
    }
    static void expectPixels(const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            EXPECT_TRUE(colorNear(pixel(p.x, p.y), p.expected)) << "at " << p.x << "," << p.y;
        }
    }
    // After a frame every clip has given its bit back and the GL state is as before.
    static void expectStateRestored() {
        EXPECT_EQ(StencilBits::currentLayer(), -1);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        GLint func = 0, writeMask = 0;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        EXPECT_EQ(func, GL_ALWAYS);
        EXPECT_EQ(writeMask & 0xff, 0xff);
    }
    // A 3 x 1 white image whose texels have alpha 0, 77 (0.3) and 255, drawn as a 180 x 100
    // sprite centred on (centreX, 320): the columns cover x centreX-90..-30, -30..30, 30..90.
    Sprite* alphaColumns(float centreX) {
        Texture2D* texture = new Texture2D();
        const unsigned char texels[12] = {255, 255, 255, 0, 255, 255, 255, 77, 255, 255, 255, 255};
        EXPECT_TRUE(texture->initWithRawData(texels, 12, PixelFormat::RGBA8888, 3, 1, Size(3, 1)));
        texture->setAliasTexParameters();
        Sprite* sprite = Sprite::createWithTexture(texture);
        texture->release();
        sprite->setScale(60.0f, 100.0f);
        sprite->setPosition(centreX, 320.0f);
        return sprite;
    }
};

TEST_F(ClippingNodeTest, ColourLayerStencilClipsItsContentOrTheRest) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        ClippingNode* clip = ClippingNode::create(box(kRed, 100, 100, 200, 100));
        ASSERT_NE(clip, nullptr);
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1.0f);
        clip->setInverted(inverted);
        clip->addChild(fullScreen(kGreen));

        render(clip);
        const Color4B inside = inverted ? kBlack : kGreen;
        const Color4B outside = inverted ? kGreen : kBlack;
        // The stencil itself never shows: no red anywhere.
        expectPixels({{105, 105, inside},
                      {200, 150, inside},
                      {295, 195, inside},
                      {95, 150, outside},
                      {305, 150, outside},
                      {200, 205, outside},
                      {600, 500, outside}});
        expectStateRestored();
        // Clearing one quad plus the child's and the stencil's quads.
        EXPECT_GE(renderer->getDrawCallCount(), 3);
    }
}

TEST_F(ClippingNodeTest, WithoutChildrenNothingIsDrawnNotEvenTheStencil) {
    ClippingNode* clip = ClippingNode::create(fullScreen(kRed));
    render(clip);
    expectPixels({{480, 320, kBlack}});
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    // Children but no stencil: drawn unclipped.
    ClippingNode* bare = ClippingNode::create();
    bare->addChild(fullScreen(kBlue));
    render(bare);
    expectPixels({{10, 10, kBlue}, {900, 600, kBlue}});
    expectStateRestored();
}

TEST_F(ClippingNodeTest, AlphaThresholdIsEachNodesOwnInOneFrame) {
    GLProgram* alphaTest =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(alphaTest, nullptr);

    // Three clipping nodes side by side: thresholds 0.1, 0.6 and the default 1 (no alpha test).
    const float thresholds[] = {0.1f, 0.6f, 1.0f};
    const float centres[] = {160.0f, 480.0f, 800.0f};
    Node* root = Node::create();
    std::vector<Sprite*> stencils;
    for (int i = 0; i < 3; ++i) {
        Sprite* stencil = alphaColumns(centres[i]);
        stencils.push_back(stencil);
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(thresholds[i]);
        clip->addChild(fullScreen(kGreen));
        root->addChild(clip);
    }
    GLProgram* spriteProgram = stencils[2]->getGLProgram();

    render(root);
    std::vector<Probe> probes;
    const bool shown[3][3] = {{false, true, true}, {false, false, true}, {true, true, true}};
    for (int node = 0; node < 3; ++node) {
        for (int column = 0; column < 3; ++column) {
            const int x = static_cast<int>(centres[node]) - 60 + 60 * column;
            probes.push_back({x, 320, shown[node][column] ? kGreen : kBlack});
        }
        probes.push_back({static_cast<int>(centres[node]), 400, kBlack});
    }
    expectPixels(probes);
    expectStateRestored();

    EXPECT_EQ(stencils[0]->getGLProgram(), alphaTest);
    EXPECT_EQ(stencils[1]->getGLProgram(), alphaTest);
    EXPECT_EQ(stencils[2]->getGLProgram(), spriteProgram);
    EXPECT_NE(spriteProgram, alphaTest);
}

TEST_F(ClippingNodeTest, AlphaThresholdReachesTheStencilsDescendants) {
    Node* stencil = Node::create();
    Sprite* part = alphaColumns(480.0f);
    stencil->addChild(part);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.1f);
    clip->addChild(fullScreen(kGreen));
    render(clip);
    EXPECT_EQ(part->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(
                                        GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV));
    expectPixels({{420, 320, kBlack}, {480, 320, kGreen}, {540, 320, kGreen}});
}

TEST_F(ClippingNodeTest, NestedClipsDrawOnlyWhereBothStencilsCover) {
    // Outer stencil x 100..500, y 100..400; inner x 300..700, y 200..500.
    ClippingNode* outer = ClippingNode::create(box(kRed, 100, 100, 400, 300));
    outer->addChild(fullScreen(kRed), -1);
    ClippingNode* inner = ClippingNode::create(box(kRed, 300, 200, 400, 300));
    inner->addChild(fullScreen(kGreen));
    outer->addChild(inner);
    // Drawn after the inner clip: clipped by the outer stencil alone again.
    outer->addChild(box(kBlue, 0, 120, 960, 20), 1);

    render(outer);
    expectPixels({{400, 300, kGreen},
                  {200, 300, kRed},
                  {400, 150, kRed},
                  {600, 300, kBlack},
                  {400, 450, kBlack},
                  {50, 300, kBlack},
                  {150, 130, kBlue},
                  {450, 130, kBlue},
                  {550, 130, kBlack},
                  {50, 130, kBlack}});
    expectStateRestored();
}

TEST_F(ClippingNodeTest, NestingDeeperThanTheStencilBitsStillClipsByTheOuterOnes) {
    const int depth = StencilBits::getBitCount() + 2;
    ASSERT_GT(depth, 2);
    ClippingNode* outermost = ClippingNode::create(box(kRed, 100, 100, 200, 200));
    Node* parent = outermost;
    for (int i = 1; i < depth; ++i) {
        ClippingNode* clip = ClippingNode::create(box(kRed, 100 + i, 100, 400, 200));
        parent->addChild(clip);
        parent = clip;
    }
    parent->addChild(fullScreen(kGreen));

    render(outermost);
    // Inside all the stencils green; past the outermost one nothing, and no stencil shows.
    expectPixels({{200, 200, kGreen}, {350, 200, kBlack}, {200, 350, kBlack}, {50, 200, kBlack}});
    expectStateRestored();
}

TEST_F(ClippingNodeTest, StencilFollowsTheNodesLifecycle) {
    Node* stencil = Node::create();
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setCameraMask(4);
    EXPECT_EQ(stencil->getCameraMask(), 4);
    clip->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    clip->onExit();
    EXPECT_FALSE(stencil->isRunning());

    Node* other = Node::create();
    clip->setStencil(other);
    EXPECT_EQ(clip->getStencil(), other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    clip->setStencil(nullptr);
    EXPECT_EQ(other->getReferenceCount(), 1u);
}

// A handler that takes the clipping node off the stage while its children enter leaves the stencil
// out with it.
TEST_F(ClippingNodeTest, AStencilStaysOutWhenAHandlerTakesItsNodeOffTheStageOnTheWayIn) {
    RefPtr<Node> stage(Node::create());
    stage->onEnter();
    Node* stencil = Node::create();
    RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
    Node* child = Node::create();
    clip->addChild(child);
    child->setOnEnterCallback([&] { clip->removeFromParent(); });
    stage->addChild(clip.get());
    EXPECT_FALSE(clip->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(stencil->isRunning());
    stage->onExit();
}

// A stencil cannot be the clipping node or one of its ancestors; a stencil tree that comes to hold
// its clipping node later (by reparenting, or two clips each other's stencils) is entered, exited,
// drawn and masked through once instead of recursing for ever.
TEST_F(ClippingNodeTest, AStencilThatHoldsItsClippingNodeIsReachedOnce) {
    Node* root = Node::create();
    Node* middle = Node::create();
    ClippingNode* clip = ClippingNode::create();
    Node* stencil = Node::create();
    root->addChild(middle);
    middle->addChild(clip);
    clip->setStencil(stencil);
    for (Node* refused : {static_cast<Node*>(clip), middle, root}) {
        clip->setStencil(refused);
        EXPECT_EQ(clip->getStencil(), stencil);
        EXPECT_FALSE(clip->init(refused));
        EXPECT_EQ(clip->getStencil(), stencil);
    }

    // The stencil's tree holds the clip: here the clip's own ancestor, made its stencil by moving
    // the clip under the stencil after the fact; then two clips each other's stencils.
    Node* holder = Node::create();
    ClippingNode* inner = ClippingNode::create(holder);
    inner->addChild(box(kRed, 0, 0, 100, 100));
    holder->addChild(inner);
    ClippingNode* first = ClippingNode::create();
    ClippingNode* second = ClippingNode::create(first);
    first->setStencil(second);
    first->addChild(box(kGreen, 0, 0, 100, 100));
    second->addChild(box(kBlue, 0, 0, 100, 100));
    Node* pair = Node::create();
    pair->addChild(first);
    for (Node* top : {holder, pair}) {
        top->onEnter();
        EXPECT_TRUE(top->isRunning());
        top->setCameraMask(2);
        EXPECT_EQ(top->getCameraMask(), 2);
        render(top);
        expectStateRestored();
        top->onExit();
        EXPECT_FALSE(top->isRunning());
    }
    EXPECT_FALSE(inner->isRunning());
    EXPECT_FALSE(second->isRunning());
}

class ClippingRectangleNodeTest : public ClippingNodeTest {};

TEST_F(ClippingRectangleNodeTest, RegionIsTransformedOnceThroughScaledParents) {
    Node* parent = Node::create();
    parent->setScale(2.0f);
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(100, 50, 150, 100));
    ASSERT_NE(clip, nullptr);
    clip->setPosition(10, 20);
    clip->addChild(fullScreen(kBlue));
    parent->addChild(clip);

    render(parent);
    // Node origin at world (20, 40); the region's world box is x 220..520, y 140..340.
    const Rect world = clip->getWorldClippingRegion();
    EXPECT_FLOAT_EQ(world.origin.x, 220.0f);
    EXPECT_FLOAT_EQ(world.origin.y, 140.0f);
    EXPECT_FLOAT_EQ(world.size.width, 300.0f);
    EXPECT_FLOAT_EQ(world.size.height, 200.0f);
    expectPixels({{222, 142, kBlue},
                  {517, 337, kBlue},
                  {217, 200, kBlack},
                  {523, 200, kBlack},
                  {300, 137, kBlack},
                  {300, 343, kBlack},
                  {700, 500, kBlack}});
    expectStateRestored();

    clip->setClippingEnabled(false);
    render(parent);
    expectPixels({{100, 100, kBlue}, {900, 600, kBlue}});
    expectStateRestored();
}

TEST_F(ClippingRectangleNodeTest, NestedRegionsIntersectAndTheOuterBoxComesBack) {
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(100, 100, 400, 300));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(300, 200, 400, 300));
    inner->addChild(fullScreen(kGreen));
    outer->addChild(inner);
    outer->addChild(box(kBlue, 0, 120, 960, 20), 1);

    // An enclosing scissor box set by someone else is kept too.
    renderer->clearFrame();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 450, 640);
    outer->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->drawAllQueues();
    GLint scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(scissorBox[2], 450);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, renderer_test::kWidth, renderer_test::kHeight);

    expectPixels({{350, 300, kGreen},
                  {440, 390, kGreen},
                  {460, 300, kBlack},
                  {250, 300, kBlack},
                  {350, 450, kBlack},
                  {150, 130, kBlue},
                  {440, 130, kBlue},
                  {470, 130, kBlack},
                  {50, 130, kBlack}});
    expectStateRestored();
}

}  // namespace clipping_node_test
}  // namespace bolt
