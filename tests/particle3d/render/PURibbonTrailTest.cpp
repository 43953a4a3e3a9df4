#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "bolt/particle3d/render/PURibbonTrail.h"
#include "bolt/particle3d/render/PURibbonTrailRender.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace ribbon_trail_tests {

using purender_test::isColour;
using purender_test::near;
using purender_test::screenOf;
using renderer_test::colorNear;
using renderer_test::pixel;

class RibbonTrailTest : public purender_test::RenderTest {};

TEST_F(RibbonTrailTest, ATrackedNodeGainsOneElementPerLengthMovedAndTheRibbonKeepsItsLength) {
    PURibbonTrail trail("trail", "", 20, 2);
    trail.setTrailLength(400);
    EXPECT_FLOAT_EQ(trail.getElementLength(), 20.0f);
    trail.setMaxElements(10);
    EXPECT_FLOAT_EQ(trail.getElementLength(), 40.0f);
    trail.setMaxElements(0);  // refused
    EXPECT_EQ(trail.getMaxElements(), 10u);

    trail.setTrailLength(40);  // elements of 4
    Node* node = Node::create();
    ASSERT_TRUE(trail.trackNode(node));
    EXPECT_EQ(trail.chainIndexOfNode(node), 0u);  // the lowest free chain first
    EXPECT_EQ(trail.getElementCount(0), 2u);

    // 2.5 lengths in one update: two elements, the head half a length past the previous point.
    node->setPosition3D(Vec3(10, 0, 0));
    trail.update(0.1f);
    EXPECT_EQ(trail.getElementCount(0), 4u);
    EXPECT_TRUE(near(trail.getElement(0, 0).position, Vec3(10, 0, 0)));
    EXPECT_TRUE(near(trail.getElement(0, 1).position, Vec3(8, 0, 0)));
    EXPECT_TRUE(near(trail.getElement(0, 2).position, Vec3(4, 0, 0)));

    // A full ring: the oldest segment gives up what the newest gained.
    for (float x = 14; x <= 46; x += 4) {
        node->setPosition3D(Vec3(x, 0, 0));
        trail.update(0.1f);
    }
    ASSERT_EQ(trail.getElementCount(0), 10u);
    const auto ribbonLength = [&trail] {
        return trail.getElement(0, 0).position.distance(trail.getElement(0, 9).position);
    };
    const float full = ribbonLength();
    for (float x : {47.0f, 49.5f, 55.0f}) {
        node->setPosition3D(Vec3(x, 0, 0));
        trail.update(0.1f);
        EXPECT_NEAR(ribbonLength(), full, 1e-3f) << x;
    }

    // Untracked, the chain is cleared and free again.
    trail.untrackNode(node);
    EXPECT_EQ(trail.getElementCount(0), 0u);
    Node* other = Node::create();
    ASSERT_TRUE(trail.trackNode(other));
    ASSERT_TRUE(trail.trackNode(node));
    EXPECT_FALSE(trail.trackNode(Node::create()));  // both chains taken
}

TEST_F(RibbonTrailTest, FadingStartsAfterHalfASecondAndSparesTheNewestElement) {
    PURibbonTrail trail("trail", "", 10, 1);
    EXPECT_FALSE(trail.isFading());
    trail.setColourChange(0, Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(trail.isFading());
    trail.setColourChange(0, Vec4(0, 0, 0, 0));
    EXPECT_FALSE(trail.isFading());
    trail.setWidthChange(0, 30.0f);
    trail.setColourChange(0, Vec4(4, 0, 0, 0));
    trail.setInitialWidth(0, 10.0f);
    trail.setInitialColour(0, Vec4(1, 1, 1, 1));
    Node* node = Node::create();
    trail.trackNode(node);

    // Six updates of 0.1 s pass half a second; the seventh fades, by its own delta time.
    for (int i = 0; i < 6; ++i) trail.update(0.1f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).width, 10.0f);
    trail.update(0.1f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).width, 7.0f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).colour.x, 0.6f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 0).width, 10.0f);  // the newest never fades
    for (int i = 0; i < 40; ++i) trail.update(0.1f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).width, 0.0f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).colour.x, 0.0f);
    EXPECT_FLOAT_EQ(trail.getElement(0, 1).colour.y, 1.0f);
}

// The trail only observes its nodes: one that dies is followed no more, and its chain is free for
// the next node.
TEST_F(RibbonTrailTest, ANodeThatDiesIsForgottenAndItsChainFreed) {
    PURibbonTrail trail("trail", "", 10, 1);
    trail.setTrailLength(40);
    Node* node = Node::create();
    node->retain();
    scene_test::drainAutoreleasePool();
    ASSERT_TRUE(trail.trackNode(node));
    node->setPosition3D(Vec3(10, 0, 0));
    trail.update(0.1f);
    ASSERT_GT(trail.getElementCount(0), 2u);
    node->release();  // the last reference

    trail.update(0.1f);
    EXPECT_EQ(trail.getElementCount(0), 0u);
    Node* next = Node::create();
    ASSERT_TRUE(trail.trackNode(next));
    EXPECT_EQ(trail.chainIndexOfNode(next), 0u);
    next->setPosition3D(Vec3(0, 10, 0));
    trail.update(0.1f);
    EXPECT_TRUE(near(trail.getElement(0, 0).position, Vec3(0, 10, 0)));
}

class RibbonTrailRenderTest : public purender_test::RenderTest {
protected:
    // A prepared ribbon render of the technique, under a holder node the ribbons' nodes join.
    PURibbonTrailRender* prepared(unsigned quota) {
        holder = Node::create();
        holder->addChild(technique);
        technique->setParticleQuota(quota);
        PURibbonTrailRender* ribbon = PURibbonTrailRender::create();
        ribbon->setRandomInitialColour(false);
        ribbon->setInitialColour(Vec4(1, 0, 0, 1));
        ribbon->setColourChange(Vec4(0, 0, 0, 0));
        ribbon->setTrailLength(4);
        ribbon->setTrailWidth(1);
        ribbon->setMaxChainElements(0);  // refused: a ribbon needs elements
        ribbon->setMaxChainElements(4);
        show(ribbon);
        ribbon->prepare();
        return ribbon;
    }
    // One frame of the technique as the system runs it: the trail moves on, then the frame is drawn.
    void frame(PURibbonTrailRender* ribbon, PUParticle3D* particle) {
        ribbon->updateParticle(particle, 0.05f, true);
        render();
    }
    Node* holder = nullptr;
};

TEST_F(RibbonTrailRenderTest, AParticleDrawsARibbonBehindItUntilItExpires) {
    PURibbonTrailRender* ribbon = prepared(4);
    ASSERT_NE(ribbon->getTrail(), nullptr);
    EXPECT_EQ(ribbon->getMaxChainElements(), 4u);
    PUParticle3D* p = addParticle(Vec3(-3, 0, -10));
    render();  // the particle takes a visual data; its node starts a ribbon there
    ASSERT_NE(p->renderData, nullptr);
    p->position = Vec3(0, 0, -10);
    render();
    frame(ribbon, p);
    // More updates in one frame (one per live particle) change nothing.
    for (int i = 0; i < 5; ++i) ribbon->updateParticle(p, 0.05f, false);
    render();
    const auto along = screenOf(-1.5f, 0);
    const auto above = screenOf(-1.5f, 1.5f);
    EXPECT_TRUE(colorNear(pixel(along.x, along.y), renderer_test::kRed, 40));
    EXPECT_TRUE(colorNear(pixel(above.x, above.y), renderer_test::kBlack, 40));

    // Expiry clears the ribbon; emitted again elsewhere, the particle starts a new one there.
    ribbon->onParticleExpired(technique, p);
    keepParticles(0);
    render();
    EXPECT_TRUE(colorNear(pixel(along.x, along.y), renderer_test::kBlack, 40));
    p->position = Vec3(2, 2, -10);
    ASSERT_EQ(technique->getParticlePool().takeFreeParticle(), p);
    render();
    p->position = Vec3(2, -2, -10);
    render();
    frame(ribbon, p);
    const auto fresh = screenOf(2, -1);
    EXPECT_TRUE(colorNear(pixel(fresh.x, fresh.y), renderer_test::kRed, 40));
    EXPECT_TRUE(colorNear(pixel(along.x, along.y), renderer_test::kBlack, 40));

    // Unprepared, no particle keeps a pointer to the freed visual data.
    ribbon->unprepare();
    EXPECT_EQ(p->renderData, nullptr);
    EXPECT_EQ(ribbon->getTrail(), nullptr);
    EXPECT_TRUE(holder->getChildren().size() == 1);  // only the technique is left
    holder->removeChild(technique, true);
}

// A script reaches the ribbons' nodes through the container's children and takes two out: one
// dropped (it dies), one kept. Each particle's ribbon goes on behind a new node in the container,
// and the kept node is no longer moved or followed.
TEST_F(RibbonTrailRenderTest, NodesTakenOutOfTheContainerAreReplaced) {
    PURibbonTrailRender* ribbon = prepared(4);
    Node* container = ribbon->getChildNode();
    ASSERT_NE(container, nullptr);
    PUParticle3D* dropping = addParticle(Vec3(-3, 0, -10));
    PUParticle3D* keeping = addParticle(Vec3(3, -3, -10));
    render();
    const auto dataOf = [](PUParticle3D* p) { return static_cast<PURibbonTrailVisualData*>(p->renderData); };
    ASSERT_NE(dataOf(dropping), nullptr);
    ASSERT_NE(dataOf(keeping), nullptr);
    Node* dropped = dataOf(dropping)->node.get();
    Node* kept = dataOf(keeping)->node.get();
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(dropped->getParent(), container);
    holder->retain();
    scene_test::drainAutoreleasePool();
    kept->retain();
    kept->removeFromParent();
    dropped->removeFromParent();  // the last reference

    dropping->position = Vec3(0, 0, -10);
    keeping->position = Vec3(3, -1, -10);
    frame(ribbon, dropping);
    frame(ribbon, dropping);
    for (PUParticle3D* p : {dropping, keeping}) {
        Node* now = dataOf(p)->node.get();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, kept);
        EXPECT_EQ(now->getParent(), container);
        EXPECT_TRUE(near(now->getPosition3D(), p->position));
        EXPECT_NE(ribbon->getTrail()->chainIndexOfNode(now), PURibbonTrail::SEGMENT_EMPTY);
    }
    EXPECT_EQ(container->getChildrenCount(), 4u);
    EXPECT_EQ(ribbon->getTrail()->chainIndexOfNode(kept), PURibbonTrail::SEGMENT_EMPTY);
    EXPECT_TRUE(near(kept->getPosition3D(), Vec3(3, -3, -10)));
    kept->release();

    // The ribbon starts again where the new node joined the particle.
    dropping->position = Vec3(0, 3, -10);
    render();
    frame(ribbon, dropping);
    const auto along = screenOf(0, 1.5f);
    EXPECT_TRUE(colorNear(pixel(along.x, along.y), renderer_test::kRed, 40));
    ribbon->unprepare();
    holder->removeChild(technique, true);
    holder->release();
}

TEST_F(RibbonTrailRenderTest, WithoutAParentNodeNothingIsDrawn) {
    technique->setParticleQuota(2);
    PURibbonTrailRender* ribbon = PURibbonTrailRender::create();
    show(ribbon);
    ribbon->prepare();
    EXPECT_EQ(ribbon->getTrail(), nullptr);
    addParticle(Vec3(0, 0, -10));
    render();
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    ribbon->unprepare();
    EXPECT_TRUE(technique->getListeners().empty());
}

// A game restarting an effect on each hit: the restart unprepares the technique's ribbon render,
// which takes the ribbons' holder node out of the system's children while the restart walks them.
TEST_F(RibbonTrailRenderTest, AnEffectWithARibbonTechniqueRestarts) {
    PUParticleSystem3D* effect = PUParticleSystem3D::create();
    effect->retain();
    {
        // Only the effect and the technique are held past here: what the ribbon render holds dies
        // when it lets go.
        AutoreleasePool frameObjects("first frame");
        effect->addChild(technique);
        technique->setParticleQuota(4);
        technique->setRender(PURibbonTrailRender::create());
        technique->addEmitter(PUPointEmitter::create());
        effect->startParticleSystem();
        technique->update(0.2f);
    }
    ASSERT_EQ(effect->getChildrenCount(), 2u);  // the technique and the ribbons' holder
    effect->startParticleSystem();
    technique->update(0.2f);
    EXPECT_EQ(effect->getChildrenCount(), 2u);
    EXPECT_GT(technique->getAliveParticleCount(), 0);
    effect->stopParticleSystem();
    effect->removeAllChildren();
    effect->release();
}

// A technique and a ribbon render that say when they are being destroyed.
class WatchedTechnique : public PUParticleSystem3D {
public:
    static WatchedTechnique* create(bool* dying) {
        auto* technique = new WatchedTechnique();
        technique->_dying = dying;
        technique->autorelease();
        return technique;
    }
    ~WatchedTechnique() override { *_dying = true; }

private:
    bool* _dying = nullptr;
};

class WatchedRibbon : public PURibbonTrailRender {
public:
    static WatchedRibbon* create(bool* dying) {
        auto* ribbon = new WatchedRibbon();
        ribbon->_dying = dying;
        ribbon->autorelease();
        return ribbon;
    }
    ~WatchedRibbon() override { *_dying = true; }

private:
    bool* _dying = nullptr;
};

// An effect whose technique trails ribbons, prepared: the render's container node sits beside the
// technique in the effect, with a node per particle slot under it. Only the effect (and the scene,
// when it is on the stage) holds the parts.
struct RibbonEffect {
    RibbonEffect(Node* stage, bool* techniqueDying, bool* ribbonDying) {
        effect = PUParticleSystem3D::create();
        technique = WatchedTechnique::create(techniqueDying);
        effect->addChild(technique);
        technique->setParticleQuota(4);
        technique->setRender(WatchedRibbon::create(ribbonDying));
        technique->addEmitter(PUPointEmitter::create());
        if (stage) stage->addChild(effect.get());
        effect->startParticleSystem();
        technique->update(0.2f);
        scene_test::drainAutoreleasePool();
        for (Node* child : effect->getChildren())
            if (child != technique) container = child;
    }
    bool holdsContainer() const {
        const std::vector<Node*>& children = effect->getChildren();
        return std::find(children.begin(), children.end(), container) != children.end();
    }

    RefPtr<PUParticleSystem3D> effect;
    PUParticleSystem3D* technique = nullptr;
    Node* container = nullptr;
};

// A script reaches the ribbons' nodes through the effect's children. Their handlers run when they
// leave while the system is whole (the render replaced, the technique taken out of its parent on
// the stage), none runs while the technique or the render is being destroyed, and none of the
// nodes is left behind in the effect.
TEST_F(RibbonTrailRenderTest, TheRibbonsNodesLeaveWithTheirHandlersOnlyWhileTheSystemIsWhole) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    struct Case {
        const char* name;
        bool onStage;
        std::function<void(RibbonEffect&)> act;
        bool cleanedUp;  // the container's cleanup handler runs
    };
    const std::vector<Case> cases = {
        {"the render replaced", true, [](RibbonEffect& e) { e.technique->setRender(nullptr); }, true},
        {"the render replaced off the stage", false, [](RibbonEffect& e) { e.technique->setRender(nullptr); },
         true},
        {"the technique taken off the stage and dropped", true,
         [](RibbonEffect& e) {
             const RefPtr<PUParticleSystem3D> kept(e.technique);
             e.effect->removeChild(e.technique, true);
         },
         true},
        {"the technique taken out of an effect off the stage", false,
         [](RibbonEffect& e) { e.effect->removeChild(e.technique, true); }, false},
        {"the effect dropped", false, [](RibbonEffect& e) { e.effect.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool techniqueDying = false;
        bool ribbonDying = false;
        RibbonEffect e(c.onStage ? scene : nullptr, &techniqueDying, &ribbonDying);
        ASSERT_NE(e.container, nullptr);
        ASSERT_FALSE(e.container->getChildren().empty());
        std::vector<void*> ribbonNodes{e.container};
        for (Node* node : e.container->getChildren()) ribbonNodes.push_back(node);
        std::vector<int> heard;
        engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& event) {
            if (event.kind != kScriptEventNode) return;
            if (std::find(ribbonNodes.begin(), ribbonNodes.end(), event.object) == ribbonNodes.end()) return;
            if (event.object == e.container) heard.push_back(event.action);
            if (techniqueDying || ribbonDying)
                ADD_FAILURE() << "a ribbon node's handler ran while the " << (techniqueDying ? "technique" : "render")
                              << " was being destroyed (event " << event.action << ")";
        };
        c.act(e);
        engine->onEvent = nullptr;
        EXPECT_EQ(std::count(heard.begin(), heard.end(), kScriptNodeCleanup), c.cleanedUp ? 1 : 0);
        if (e.effect) {
            EXPECT_FALSE(e.holdsContainer()) << "the ribbons' container is left in the effect";
            e.effect->removeFromParent();
        }
        e.effect.reset();
        scene_test::drainAutoreleasePool();
    }
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

// Taken out of its effect on the stage and put under another node, the technique trails its
// ribbons from there once it runs again.
TEST_F(RibbonTrailRenderTest, AMovedTechniqueTrailsItsRibbonsFromItsNewParent) {
    bool techniqueDying = false;
    bool ribbonDying = false;
    RibbonEffect e(scene, &techniqueDying, &ribbonDying);
    ASSERT_NE(e.container, nullptr);
    const RefPtr<PUParticleSystem3D> technique(e.technique);
    e.effect->removeChild(technique.get(), true);
    EXPECT_EQ(e.effect->getChildrenCount(), 0u);
    EXPECT_FALSE(technique->isPrepared());
    Node* other = Node::create();
    scene->addChild(other);
    other->addChild(technique.get());
    technique->startParticleSystem();
    technique->update(0.2f);
    EXPECT_GT(technique->getAliveParticleCount(), 0);
    ASSERT_EQ(other->getChildrenCount(), 2u);
    auto* ribbon = dynamic_cast<PURibbonTrailRender*>(technique->getRender());
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(ribbon->getChildNode(), nullptr);
    EXPECT_EQ(ribbon->getChildNode()->getParent(), other);
    EXPECT_NE(ribbon->getTrail(), nullptr);
    other->removeFromParent();
    e.effect->removeFromParent();
}

}  // namespace ribbon_trail_tests
}  // namespace bolt
