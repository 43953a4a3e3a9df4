/*
 * Draws solid and gradient colour layers and compares pixels read back from the surface, then
 * checks how a multiplex switches, keeps and frees its layers. In the drawing tests a changed
 * property takes effect through drawFrame, which renders one node as the root. The multiplex tests
 * use probe layers that append their life-cycle steps to one log, so the order of its entries is
 * the result under test. Draining the autorelease pool there drops the references left from
 * creation. What survives a drain is held by the multiplex, a parent or the test itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/layers/LayerMultiplex.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace color_layer_tests {

using renderer_test::colorNear;
using renderer_test::pixel;

// Colour layers drawn on the headless 960x640 surface (one point is one pixel) and read back.
class ColorLayerTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        // A failed fatal assertion leaves SetUp at once, and gtest then skips the test body, so no
        // test draws without a director.
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        installSceneGraphHooks();
    }

    // Clears the surface and the counters first, so that pixels and draw counts belong to this one
    // visit. The visit has to come before drawAllQueues, which draws what was queued. With the
    // identity as parent transform, the node's own position is its place on the surface.
    void drawFrame(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }
};

TEST_F(ColorLayerTest, AColourLayerFillsItsRectangleWithItsColourAndOpacity) {
    struct Case {
        Color4B color;
        Color4B expected;  // over the black clear colour
    };
    // Over black, a channel ends as its value times alpha: 255 * 128 / 255 = 128. The surface's
    // own alpha stays 255 in each case.
    const Case cases[] = {
        {Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)},
        {Color4B(255, 0, 0, 128), Color4B(128, 0, 0, 255)},
        {Color4B(0, 255, 255, 0), Color4B(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.color.a));
        LayerColor* layer = LayerColor::create(c.color, 200, 100);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
        EXPECT_FLOAT_EQ(layer->getCornerColors()[3].a, c.color.a / 255.0f);
        layer->setPosition(100, 100);  // the layer ignores its anchor: this is its bottom-left corner

        drawFrame(layer);
        // The layer covers x 100 to 300 and y 100 to 200. The first two points lie inside, the
        // second close to the far corner; the others lie to the lower left, just right of the edge
        // and just above it.
        EXPECT_TRUE(colorNear(pixel(150, 150), c.expected));
        EXPECT_TRUE(colorNear(pixel(295, 195), c.expected));
        EXPECT_TRUE(colorNear(pixel(50, 50), renderer_test::kBlack));
        EXPECT_TRUE(colorNear(pixel(305, 150), renderer_test::kBlack));
        EXPECT_TRUE(colorNear(pixel(150, 205), renderer_test::kBlack));
        // One rectangle is one draw of four vertices, and that holds for the fully transparent
        // layer as well: opacity 0 does not skip the draw.
        EXPECT_EQ(renderer->getDrawCallCount(), 1);
        EXPECT_EQ(renderer->getDrawnVertexCount(), 4);
    }
}

TEST_F(ColorLayerTest, SizeColourAndOpacityChangesShowInTheNextFrame) {
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 200, 100);
    layer->setPosition(100, 100);
    // Changing the width keeps the height at 100. The layer now covers x 100 to 150, so 140 is
    // inside and 160 outside.
    layer->changeWidth(50);
    EXPECT_EQ(layer->getContentSize(), Size(50, 100));
    drawFrame(layer);
    EXPECT_TRUE(colorNear(pixel(140, 150), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(160, 150), renderer_test::kBlack));

    // With height 20 the layer ends at y 120, between the two points tested. Opacity 64 over black
    // turns blue 255 into 64.
    layer->changeHeight(20);
    layer->setColor(Color3B(0, 0, 255));
    layer->setOpacity(64);
    drawFrame(layer);
    EXPECT_TRUE(colorNear(pixel(140, 110), Color4B(0, 0, 64, 255)));
    EXPECT_TRUE(colorNear(pixel(140, 130), renderer_test::kBlack));

    // The resized layer reaches 100 + 300 = 400 on both axes, so 390 is covered; colour and
    // opacity survive the change of size.
    layer->changeWidthAndHeight(300, 300);
    drawFrame(layer);
    EXPECT_TRUE(colorNear(pixel(390, 390), Color4B(0, 0, 64, 255)));
}

TEST_F(ColorLayerTest, ADefaultColourLayerIsTransparentOverTheWindow) {
    LayerColor* layer = LayerColor::create();
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 3>");
    EXPECT_EQ(layer->getContentSize(), Size(renderer_test::kWidth, renderer_test::kHeight));
    // A layer made without a colour has opacity 0, so drawing it leaves the clear colour on show.
    EXPECT_EQ(layer->getOpacity(), 0);
    drawFrame(layer);
    EXPECT_TRUE(colorNear(pixel(480, 320), renderer_test::kBlack));
}

// Corners read from the pixels at the window's corners (the layer fills the window).
struct GradientCase {
    const char* name;
    // Points from the start colour to the end colour, with y upwards: (0, -1) puts the start at
    // the top. Only the direction counts, so (5, 0) gives the same corners as (1, 0).
    Vec2 vector;
    // When set, the whole range from start to end fits between the edges even along an axis. It
    // makes no difference to the diagonal case, which already runs from corner to corner.
    bool compressed;
    Color4B bottomLeft, bottomRight, topLeft, topRight;
};

TEST_F(ColorLayerTest, AGradientRunsFromTheStartColourAtTheTailToTheEndColourAtTheHead) {
    const Color4B red = renderer_test::kRed;
    const Color4B blue = renderer_test::kBlue;
    const Color4B mid(128, 0, 128, 255);
    // Without compression an axis-aligned direction gives the edges 85.4 and 14.6 per cent of the start.
    const Color4B nearRed(218, 0, 37, 255);
    // The 14.6 per cent share gives 0.146 * 255, about 37, and the 85.4 per cent share gives about
    // 218.
    const Color4B nearBlue(37, 0, 218, 255);
    // On the diagonal the two corners off the line lie halfway, hence 128 of each colour. A zero
    // vector has no direction to run along and gives the start colour everywhere.
    const GradientCase cases[] = {
        {"down", Vec2(0, -1), true, blue, blue, red, red},
        {"right", Vec2(1, 0), true, red, blue, red, blue},
        {"up-right", Vec2(1, 1), true, red, mid, mid, blue},
        {"up-right uncompressed", Vec2(1, 1), false, red, mid, mid, blue},
        {"down uncompressed", Vec2(0, -1), false, nearBlue, nearBlue, nearRed, nearRed},
        {"long right", Vec2(5, 0), true, red, blue, red, blue},
        {"no direction", Vec2(0, 0), true, red, red, red, red},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(red, blue, c.vector);
        ASSERT_NE(layer, nullptr);
        layer->setCompressedInterpolation(c.compressed);
        drawFrame(layer);
        EXPECT_TRUE(colorNear(pixel(0, 0), c.bottomLeft));
        EXPECT_TRUE(colorNear(pixel(959, 0), c.bottomRight));
        EXPECT_TRUE(colorNear(pixel(0, 639), c.topLeft));
        EXPECT_TRUE(colorNear(pixel(959, 639), c.topRight));
    }
}

TEST_F(ColorLayerTest, GradientColoursFollowItsFieldsAndTheDisplayedOpacity) {
    LayerGradient* layer = LayerGradient::create();
    EXPECT_EQ(layer->getStartColor(), Color3B(0, 0, 0));
    EXPECT_EQ(layer->getEndColor(), Color3B(0, 0, 0));
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    EXPECT_TRUE(layer->isCompressedInterpolation());
    layer->setTag(9);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = 9>");

    layer->setStartColor(Color3B(0, 255, 0));
    layer->setEndColor(Color3B(255, 255, 255));
    layer->setStartOpacity(0);  // the top fades to the clear colour
    // Halfway down, the colour is (128, 255, 128) at half alpha, which over black comes to (64,
    // 128, 64).
    drawFrame(layer);
    EXPECT_TRUE(colorNear(pixel(480, 639), renderer_test::kBlack));
    EXPECT_TRUE(colorNear(pixel(480, 0), renderer_test::kWhite));
    EXPECT_TRUE(colorNear(pixel(480, 320), Color4B(64, 128, 64, 255)));  // half of each, half covered

    layer->setVector(Vec2(-1, 0));  // start on the right
    layer->setStartOpacity(255);
    layer->setEndOpacity(128);
    layer->setOpacity(128);  // scales both ends
    drawFrame(layer);
    // The right edge has start opacity 255 scaled by the layer's 128, so green shows as 128. The
    // left edge has 128 scaled by 128, about a quarter, so white shows as 64.
    EXPECT_TRUE(colorNear(pixel(959, 320), Color4B(0, 128, 0, 255)));
    EXPECT_TRUE(colorNear(pixel(0, 320), Color4B(64, 64, 64, 255)));
    // The layer's opacity is applied to the corner colours only. The two fields keep what was set,
    // so raising the layer's opacity later brings the ends back.
    EXPECT_EQ(layer->getStartOpacity(), 255);
    EXPECT_EQ(layer->getEndOpacity(), 128);
}

TEST_F(ColorLayerTest, AGradientInitialisedWithTranslucentColoursKeepsThemAsItsOpacities) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 51), Color4B(0, 0, 255, 204));
    // The alphas go to the two end opacities while the layer's own opacity stays full; otherwise
    // they would be scaled down a second time.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 51);
    EXPECT_EQ(layer->getEndOpacity(), 204);
    // Corner alphas are fractions: 51 / 255 = 0.2 and 204 / 255 = 0.8. Corner 2 is at the top and
    // corner 0 at the bottom.
    EXPECT_NEAR(layer->getCornerColors()[2].a, 0.2f, 1e-6);  // top: start
    EXPECT_NEAR(layer->getCornerColors()[0].a, 0.8f, 1e-6);  // bottom: end
}

// ---- multiplex ----

// Logs its life cycle and its destruction.
class ProbeLayer : public Layer {
public:
    // Returns an autoreleased probe, so a test that needs it past the next drain must retain it or
    // give it to a holder. The log is borrowed and has to outlive the probe, because the
    // destructor still writes to it.
    static ProbeLayer* create(const std::string& label, std::vector<std::string>* log) {
        auto* layer = new (std::nothrow) ProbeLayer(label, log);
        if (layer && layer->init()) {
            layer->autorelease();
            return layer;
        }
        delete layer;
        return nullptr;
    }
    ~ProbeLayer() override { _log->push_back(_label + ":deleted"); }
    // Called once, at the next exit.
    std::function<void()> exitHook;
    void onEnter() override {
        Layer::onEnter();
        _log->push_back(_label + ":enter");
    }
    void onExit() override {
        Layer::onExit();
        _log->push_back(_label + ":exit");
        // The hook is taken out of the member before it is called. If it makes the layer exit
        // again it is not run twice, and the function stays alive during the call even if the
        // member changes. The base exit is complete and logged by then.
        if (exitHook) std::exchange(exitHook, nullptr)();
    }
    void cleanup() override {
        // Logged before the base cleanup runs, while enter and exit are logged after theirs, so a
        // parent's line precedes whatever its base cleanup causes.
        _log->push_back(_label + ":cleanup");
        Layer::cleanup();
    }

private:
    ProbeLayer(std::string label, std::vector<std::string>* log) : _label(std::move(label)), _log(log) {}
    std::string _label;
    std::vector<std::string>* _log;
};

class LayerMultiplexTest : public scene_test::SceneGraphTest {
protected:
    // The layer on show is the multiplex's only child, so the children tell what is shown;
    // getLayers holds the shown and the hidden ones.
    std::vector<Node*> shown(LayerMultiplex* multiplex) { return multiplex->getChildren(); }
    std::vector<std::string> log;
};

TEST_F(LayerMultiplexTest, SwitchingShowsExactlyOneLayerAndKeepsTheOthersInTheList) {
    ProbeLayer* a = ProbeLayer::create("a", &log);
    ProbeLayer* b = ProbeLayer::create("b", &log);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray({a, b});
    multiplex->retain();
    multiplex->setTag(2);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = 2, Layers = 2");
    EXPECT_EQ(shown(multiplex), (std::vector<Node*>{a}));
    EXPECT_EQ(multiplex->getContentSize(), Director::getInstance()->getWinSize());

    // The multiplex is entered by hand, with no scene around it. Only a running multiplex passes
    // enter and exit on to the layers it switches.
    multiplex->onEnter();
    log.clear();
    multiplex->switchTo(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit", "a:cleanup", "b:enter"}));
    EXPECT_EQ(shown(multiplex), (std::vector<Node*>{b}));
    EXPECT_EQ(multiplex->getEnabledLayer(), 1);
    scene_test::drainAutoreleasePool();  // a now lives by the list alone

    log.clear();
    // Switching back after the drain shows that a hidden layer stays usable: it was cleaned up but
    // not freed, and it enters again.
    multiplex->switchTo(0);
    EXPECT_EQ(log, (std::vector<std::string>{"b:exit", "b:cleanup", "a:enter"}));
    EXPECT_EQ(shown(multiplex), (std::vector<Node*>{a}));
    multiplex->onExit();
    multiplex->release();
}

TEST_F(LayerMultiplexTest, SwitchToAndReleaseMeLetsGoOfTheShownLayer) {
    LayerMultiplex* multiplex = LayerMultiplex::create();
    multiplex->retain();
    multiplex->addLayer(ProbeLayer::create("a", &log));
    multiplex->addLayer(ProbeLayer::create("b", &log));
    EXPECT_TRUE(shown(multiplex).empty());  // added layers are not shown
    multiplex->switchTo(0);
    // Drops the creation references now, so that the multiplex is the last holder and the deletion
    // shows up during the switch itself.
    scene_test::drainAutoreleasePool();

    log.clear();
    // The multiplex was never entered, so the log has no exit or enter lines, just the cleanup and
    // the deletion.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:cleanup", "a:deleted"}));
    // The entry is set to null and not erased, so the indices of the layers behind it do not
    // shift.
    EXPECT_EQ(multiplex->getLayers()[0], nullptr);
    ASSERT_EQ(shown(multiplex).size(), 1u);

    // Back to the empty entry: nothing is shown.
    log.clear();
    multiplex->switchTo(0);
    EXPECT_EQ(log, (std::vector<std::string>{"b:cleanup"}));
    EXPECT_TRUE(shown(multiplex).empty());

    log.clear();
    // The layer hidden by the switch to the empty entry was still in the list; it is freed here,
    // without a second cleanup.
    multiplex->release();
    EXPECT_EQ(log, (std::vector<std::string>{"b:deleted"}));
}

// The layers not shown are no children: the multiplex's own cleanup reaches them, while the
// multiplex is whole. Its destructor cleans nothing up; a layer that only its actions would keep
// goes with it all the same.
TEST_F(LayerMultiplexTest, TheLayersAreCleanedUpWithTheMultiplexAndNotWhenItDies) {
    ProbeLayer* a = ProbeLayer::create("a", &log);
    ProbeLayer* b = ProbeLayer::create("b", &log);
    ProbeLayer* c = ProbeLayer::create("c", &log);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray({a, b, c});
    // A hidden layer with a running action shows whether the cleanup gets to layers that are not
    // children: the action must be gone afterwards.
    b->runAction(RotateBy::create(10.0f, 90.0f));
    multiplex->cleanup();
    EXPECT_EQ(log, (std::vector<std::string>{"a:cleanup", "b:cleanup", "c:cleanup"}));
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);

    // The action is started after the cleanup, so nothing stops it before the multiplex dies. The
    // layer must be freed even so, and no cleanup line may appear in the log.
    c->runAction(RotateBy::create(10.0f, 90.0f));
    log.clear();
    scene_test::drainAutoreleasePool();
    // The shown layer goes last because the multiplex holds it twice, in its list and as a child.
    EXPECT_EQ(log, (std::vector<std::string>{"b:deleted", "c:deleted", "a:deleted"}));
}

// The shown layer's exit handler switches the multiplex itself: its switch stands, one layer is
// shown, and the list lets go of the leaving layer once at most.
TEST_F(LayerMultiplexTest, ASwitchFromTheLeavingLayersHandlerStands) {
    enum Call { Switch, SwitchAndRelease };
    const auto call = [](LayerMultiplex* multiplex, Call how, int index) {
        if (how == Switch) {
            multiplex->switchTo(index);
        } else {
            multiplex->switchToAndReleaseMe(index);
        }
    };
    // Tries the four pairs of plain and releasing switches, the inner one made from within the
    // outer.
    for (Call outer : {Switch, SwitchAndRelease}) {
        for (Call inner : {Switch, SwitchAndRelease}) {
            SCOPED_TRACE(testing::Message() << "outer " << outer << ", inner " << inner);
            ProbeLayer* a = ProbeLayer::create("a", &log);
            ProbeLayer* b = ProbeLayer::create("b", &log);
            ProbeLayer* c = ProbeLayer::create("c", &log);
            LayerMultiplex* multiplex = LayerMultiplex::createWithArray({a, b, c});
            multiplex->retain();
            a->retain();  // the game keeps the first layer too
            scene_test::drainAutoreleasePool();
            multiplex->onEnter();
            // The hook captures locals by reference, which holds because it runs inside the call
            // below, in the same pass of the loop.
            a->exitHook = [&] { call(multiplex, inner, 2); };
            // Asks for layer 1, but while the first layer leaves, its hook asks for layer 2. The
            // later request wins, and the outer switch must not put layer 1 on top of it.
            call(multiplex, outer, 1);
            EXPECT_EQ(shown(multiplex), (std::vector<Node*>{c}));
            EXPECT_EQ(multiplex->getEnabledLayer(), 2);
            const bool released = outer == SwitchAndRelease || inner == SwitchAndRelease;
            EXPECT_EQ(multiplex->getLayers()[0], released ? nullptr : a);
            scene_test::drainAutoreleasePool();
            // Without a release two references remain, the test's and the list's. With one, or
            // with both calls releasing, only the test's is left; letting go twice would take that
            // one too.
            EXPECT_EQ(a->getReferenceCount(), released ? 1u : 2u);
            multiplex->onExit();
            multiplex->release();
            a->release();
            // Frees what is left of this pass before the log is cleared, so that its deletion
            // lines do not run into the next pass.
            scene_test::drainAutoreleasePool();
            log.clear();
        }
    }
}

// The leaving layer's exit handler takes the multiplex away from the only node that held it: the
// switch stops there, and the multiplex goes at the frame's end with what it holds.
TEST_F(LayerMultiplexTest, ASwitchStopsWhenTheLeavingLayersHandlerLetsGoOfTheMultiplex) {
    Node* parent = Node::create();
    parent->retain();
    parent->onEnter();
    ProbeLayer* a = ProbeLayer::create("a", &log);
    ProbeLayer* b = ProbeLayer::create("b", &log);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray({a, b});
    parent->addChild(multiplex);
    // After this the parent is the only holder of the multiplex, so the hook's removeChild drops
    // its last lasting reference in the middle of the switch.
    scene_test::drainAutoreleasePool();
    a->exitHook = [&] { parent->removeChild(multiplex, true); };
    log.clear();
    multiplex->switchTo(1);
    EXPECT_TRUE(shown(multiplex).empty());
    // There is no enter line for the second layer: it was cleaned up with the multiplex, and the
    // stopped switch does not show it afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit", "b:cleanup", "a:cleanup"}));
    log.clear();
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(log, (std::vector<std::string>{"a:deleted", "b:deleted"}));
    parent->onExit();
    parent->release();
}

// The multiplex cleans up its hidden layers with itself: below one of them (at any depth), or with
// itself or an ancestor among them, it would walk itself for ever. Each such step is refused with a
// warning and changes nothing, and the holds on the layers are let go of with the multiplex.
TEST_F(LayerMultiplexTest, NoLayerMayContainTheMultiplex) {
    // Taken before any layer exists, to be compared once they are gone again.
    const std::size_t listedBefore = HoldLinks::linkCount();
    {
        Layer* shown = Layer::create();
        Layer* hidden = Layer::create();
        Layer* inner = Layer::create();
        hidden->addChild(inner);
        Layer* root = Layer::create();
        LayerMultiplex* multiplex = LayerMultiplex::createWithArray({shown, hidden});
        root->addChild(multiplex);
        const struct {
            const char* name;
            bool moved;  // taken out of its parent first, as a script moves a node
            std::function<void()> step;
            const char* warning;
        } refusals[] = {
            {"below its hidden layer", true, [&] { hidden->addChild(multiplex); }, "contains"},
            {"below a child of its hidden layer", true, [&] { inner->addChild(multiplex); }, "contains"},
            {"itself as a layer", false, [&] { multiplex->addLayer(multiplex); }, "cannot contain itself"},
            {"its ancestor as a layer", false, [&] { multiplex->addLayer(root); }, "contains"},
        };
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(refusal.name);
            // Held by the test for this step, since taking the multiplex out of its parent could
            // otherwise drop its last reference.
            multiplex->retain();
            if (refusal.moved) multiplex->removeFromParentAndCleanup(false);
            LogCapture capture;
            refusal.step();
            EXPECT_TRUE(capture.contains(refusal.warning)) << capture.text();
            // A refused addChild leaves a moved multiplex without a parent; a refused addLayer
            // leaves it where it was, under the root.
            EXPECT_EQ(multiplex->getParent(), refusal.moved ? nullptr : root);
            EXPECT_EQ(multiplex->getLayers(), (std::vector<Layer*>{shown, hidden}));
            // Puts the multiplex back so that the next row starts from the same tree.
            if (refusal.moved) root->addChild(multiplex);
            multiplex->release();
        }
        multiplex->cleanup();  // reaches the hidden layer once, and returns
        multiplex->switchToAndReleaseMe(1);
        EXPECT_EQ(multiplex->getLayers(), (std::vector<Layer*>{nullptr, hidden}));
    }
    // Done after the block, when the tree is no longer needed: the layers were autoreleased and go
    // with this drain, and their hold links must go with them.
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(HoldLinks::linkCount(), listedBefore) << "a hold on a layer outlived the multiplex";
}

TEST_F(LayerMultiplexTest, AnIndexOutsideTheListIsRefused) {
    ProbeLayer* a = ProbeLayer::create("a", &log);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray({a});
    // With one layer in the list, 1 is the first index past the end and -1 the first before the
    // start.
    for (int index : {1, -1}) {
        LogCapture capture;
        multiplex->switchTo(index);
        multiplex->switchToAndReleaseMe(index);
        EXPECT_TRUE(capture.contains("outside the 1 layers"));
    }
    EXPECT_EQ(shown(multiplex), (std::vector<Node*>{a}));
    EXPECT_EQ(multiplex->getEnabledLayer(), 0);

    // An empty list is accepted and gives a multiplex that shows nothing, not a null result.
    LayerMultiplex* empty = LayerMultiplex::createWithArray({});
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(shown(empty).empty());
}

}  // namespace color_layer_tests
}  // namespace bolt
