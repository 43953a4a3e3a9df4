#include "bolt/3d/sprite/Sprite3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/sprite/AttachNode.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/nodes/Light.h"
#include "tests/3d/ModelBuilders.h"
#include "tests/3d/ThreeDTestSupport.h"
#include "tests/director/FakeScriptEngine.h"

namespace bolt {
namespace sprite3d_tests {

using namespace three_d_test;
using renderer_test::colorNear;
using renderer_test::pixel;

// A 3D sprite built straight from records, as a loaded model file would give them.
class RecordSprite : public Sprite3D {
public:
    static RecordSprite* create(const NodeDatas& nodes, const MeshDatas& meshes,
                                const MaterialDatas& materials = MaterialDatas()) {
        auto* sprite = new (std::nothrow) RecordSprite();
        if (!sprite) return nullptr;
        if (!sprite->init() || !sprite->buildFromModelData(nodes, meshes, materials)) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }
};

// One node drawing every part of one mesh.
RecordSprite* spriteOf(std::unique_ptr<MeshData> mesh) {
    MeshDatas meshes;
    NodeDatas nodes;
    auto n = node("model");
    for (const std::string& id : mesh->partIds) n->parts.push_back(part(id));
    nodes.nodes.push_back(std::move(n));
    meshes.meshDatas.push_back(std::move(mesh));
    return RecordSprite::create(nodes, meshes);
}

RecordSprite* arm() {
    MeshDatas meshes;
    meshes.meshDatas.push_back(armMesh());
    NodeDatas nodes;
    nodes.skeleton.push_back(armSkeleton());
    nodes.nodes.push_back(armNode());
    return RecordSprite::create(nodes, meshes);
}

// Pixels per world unit at distance 10 from the test camera (60 degrees of view over 640 pixels).
const float kPixelsPerUnitAt10 = 320.0f / (10.0f * std::tan(3.14159265f / 6.0f));

int screenX(float x) {
    return 480 + static_cast<int>(std::lround(x * kPixelsPerUnitAt10));
}
int screenY(float y) {
    return 320 + static_cast<int>(std::lround(y * kPixelsPerUnitAt10));
}

class Sprite3DTest : public ThreeDTest {};

TEST_F(Sprite3DTest, ALitTexturedCubeTakesTheLightOnlyWhenItsMaskLetsItIn) {
    RecordSprite* cube = spriteOf(boxMesh(Vec3(1, 1, 1)));
    ASSERT_NE(cube, nullptr);
    cube->setTexture(solidTexture2D(renderer_test::kWhite));
    cube->setPosition3D(Vec3(0, 0, -6));
    cube->setRotation3D(Vec3(20, 30, 0));
    add(cube);
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 0, 0));
    light->setLightFlag(2);
    scene->addChild(light);
    AmbientLight* ambient = AmbientLight::create(Color3B(0, 0, 255));
    ambient->setLightFlag(1);
    scene->addChild(ambient);

    struct Case {
        uint32_t mask;
        bool red, blue;  // the directional light's diffuse red, the ambient blue
    };
    // Without the directional light in its mask the cube draws unlit, tinted by ambient light only.
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE(testing::Message() << "light mask " << c.mask);
        cube->setLightMask(c.mask);
        render();
        const Color4B centre = pixel(480, 320);
        EXPECT_EQ(centre.r > 80, c.red) << int(centre.r);
        EXPECT_LT(centre.g, 10);
        EXPECT_EQ(centre.b > 200, c.blue) << int(centre.b);
        EXPECT_TRUE(colorNear(pixel(20, 20), renderer_test::kBlack));
        EXPECT_EQ(renderer->getDrawCallCount(), 1);
    }
}

TEST_F(Sprite3DTest, ASkinnedArmBendsWithItsBonesOnTheGPU) {
    RecordSprite* sprite = arm();
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture(solidTexture2D(renderer_test::kGreen));
    sprite->setPosition3D(Vec3(0, -2, -10));  // the elbow at the screen's centre
    add(sprite);
    Bone3D* lower = sprite->getSkeleton()->getBoneByName("lower");
    ASSERT_NE(lower, nullptr);

    render();  // at rest: straight up
    EXPECT_TRUE(colorNear(pixel(480, screenY(1.5f)), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(480, screenY(-1.5f)), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(screenX(-1.5f), 320), renderer_test::kBlack));

    // The forearm turned a quarter about z at the elbow: it points to the left.
    const float translation[3] = {0, 2, 0};
    const float rotation[4] = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const float scale[3] = {1, 1, 1};
    lower->setAnimationValue(translation, rotation, scale, this, 1.0f);
    render();
    EXPECT_TRUE(colorNear(pixel(480, screenY(1.5f)), renderer_test::kBlack));
    EXPECT_TRUE(colorNear(pixel(480, screenY(-1.5f)), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(screenX(-1.5f), 320), renderer_test::kGreen));
}

// Opaque meshes are drawn in queue order; the depth test alone puts the near one in front. Neither
// box has a texture.
TEST_F(Sprite3DTest, ANearBoxHidesAFarOneWhateverTheirOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near box queued first" : "far box queued first");
        RecordSprite* nearBox = spriteOf(boxMesh(Vec3(1, 1, 1), "box", true));
        RecordSprite* farBox = spriteOf(boxMesh(Vec3(3, 3, 1), "box", true));
        ASSERT_NE(nearBox, nullptr);
        ASSERT_NE(farBox, nullptr);
        nearBox->setColor(Color3B(255, 0, 0));
        farBox->setColor(Color3B(0, 255, 0));
        nearBox->setPosition3D(Vec3(0, 0, -8));
        farBox->setPosition3D(Vec3(0, 0, -12));
        add(nearFirst ? nearBox : farBox);
        add(nearFirst ? farBox : nearBox);
        render();
        EXPECT_TRUE(colorNear(pixel(480, 320), renderer_test::kRed));
        EXPECT_TRUE(colorNear(pixel(480 + 100, 320), renderer_test::kGreen));
        scene->removeChild(nearBox, true);
        scene->removeChild(farBox, true);
    }
}

TEST_F(Sprite3DTest, EachMeshIsOneDrawCallAndASpriteOutsideTheFrustumNone) {
    auto mesh = boxMesh(Vec3(1, 1, 1), "front");
    mesh->partIndices.push_back(mesh->partIndices[0]);
    mesh->partIds.push_back("back");
    RecordSprite* sprite = spriteOf(std::move(mesh));
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 2);
    add(sprite);
    struct Case {
        Vec3 position;
        int drawCalls;
    };
    for (const Case& c : {Case{Vec3(0, 0, -10), 2}, Case{Vec3(0, 0, 10), 0}, Case{Vec3(100, 0, -10), 0}}) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.z);
        sprite->setPosition3D(c.position);
        render();
        EXPECT_EQ(renderer->getDrawCallCount(), c.drawCalls);
    }
}

TEST_F(Sprite3DTest, TheWorldBoxFollowsTheTransformAndTheVisibleMeshes) {
    auto mesh = boxMesh(Vec3(1, 1, 1), "small");
    auto big = boxMesh(Vec3(4, 4, 4), "big");
    mesh->partIndices.push_back(big->partIndices[0]);
    mesh->vertices.insert(mesh->vertices.end(), big->vertices.begin(), big->vertices.end());
    for (uint16_t& index : mesh->partIndices[1]) index = static_cast<uint16_t>(index + 24);
    mesh->partIds.push_back("big");
    RecordSprite* sprite = spriteOf(std::move(mesh));
    ASSERT_NE(sprite, nullptr);
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(5, 0, 0));
    parent->addChild(sprite);
    sprite->setPosition3D(Vec3(10, 0, 0));
    EXPECT_NEAR(sprite->getAABB()._min.x, 11.0f, 1e-4f);
    EXPECT_NEAR(sprite->getBoundingBox().size.width, 8.0f, 1e-4f);
    EXPECT_EQ(sprite->getMeshByName("model"), sprite->getMeshByIndex(0));
    sprite->getMeshByIndex(1)->setVisible(false);  // the big one
    EXPECT_NEAR(sprite->getAABB()._min.x, 14.0f, 1e-4f);
    EXPECT_NEAR(sprite->getBoundingBox().getMinX(), 14.0f, 1e-4f);
    EXPECT_EQ(sprite->getMeshByIndex(2), nullptr);
}

TEST_F(Sprite3DTest, AttachNodesAreMadeOncePerBoneAndCarryTheirChildrenWithIt) {
    RecordSprite* sprite = arm();
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition3D(Vec3(0, 0, -10));  // in view: the skeleton moves when the sprite is drawn
    add(sprite);
    EXPECT_EQ(sprite->getAttachNode("elbow"), nullptr);
    AttachNode* hand = sprite->getAttachNode("lower");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(sprite->getAttachNode("lower"), hand);
    Node* ring = Node::create();
    ring->setPosition3D(Vec3(0, 2, 0));  // at the forearm's tip
    hand->addChild(ring);
    render();
    Mat4 world = ring->getNodeToWorldTransform();
    EXPECT_NEAR(world.m[13], 4.0f, 1e-4f);

    // The bone turns; the attach node itself is untouched.
    const float translation[3] = {0, 2, 0};
    const float rotation[4] = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const float scale[3] = {1, 1, 1};
    sprite->getSkeleton()->getBoneByName("lower")->setAnimationValue(translation, rotation, scale, this, 1.0f);
    render();
    world = ring->getNodeToWorldTransform();
    EXPECT_NEAR(world.m[12], -2.0f, 1e-4f);
    EXPECT_NEAR(world.m[13], 2.0f, 1e-4f);
    EXPECT_NEAR(world.m[14], -10.0f, 1e-4f);

    sprite->removeAttachNode("lower");
    EXPECT_EQ(hand->getParent(), nullptr);
    EXPECT_NE(sprite->getAttachNode("lower"), hand);
}

// Attach nodes are the sprite's children, which a script reaches: a dying sprite lets go of them as
// of any child, running none of their handlers, and one kept past it points at no bone.
TEST_F(Sprite3DTest, ADyingSpriteRunsNoneOfItsAttachNodesHandlers) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    RecordSprite* sprite = arm();
    ASSERT_NE(sprite, nullptr);
    AttachNode* hand = sprite->getAttachNode("lower");
    ASSERT_NE(hand, nullptr);
    hand->retain();
    engine->onEvent = [](const fake_engine::FakeScriptEngine::Received& event) {
        ADD_FAILURE() << "a handler ran for " << event.object << " (event " << event.action << ")";
    };
    scene_test::drainAutoreleasePool();
    engine->onEvent = nullptr;
    EXPECT_EQ(hand->getParent(), nullptr);
    EXPECT_EQ(hand->getReferenceCount(), 1u);
    hand->getNodeToWorldTransform();  // reads no freed bone
    hand->release();
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

// A script reaches an attach node and may take it out of the sprite itself: the sprite answers a
// new node for the bone from then on, whether the old one died or lives on elsewhere, and the old
// one follows the bone no more.
TEST_F(Sprite3DTest, AnAttachNodeTakenOutOfTheSpriteIsNoLongerAnswered) {
    RecordSprite* sprite = arm();
    ASSERT_NE(sprite, nullptr);
    sprite->retain();
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept elsewhere" : "dropped");
        AttachNode* hand = sprite->getAttachNode("lower");
        ASSERT_NE(hand, nullptr);
        Node* holder = Node::create();
        holder->retain();
        if (kept) hand->retain();
        hand->removeFromParent();
        if (kept) {
            holder->addChild(hand);
            hand->release();
        }
        scene_test::drainAutoreleasePool();
        AttachNode* again = sprite->getAttachNode("lower");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getParent(), sprite);
        EXPECT_EQ(sprite->getAttachNode("lower"), again);
        if (kept) {
            EXPECT_NE(again, hand);
            EXPECT_EQ(hand->getParent(), holder);
            EXPECT_EQ(hand->getAttachBone(), nullptr);
        }
        holder->release();
    }
    sprite->release();
}

// The removals take attach nodes out with their exit and cleanup handlers, which may ask the sprite
// for attach nodes, remove them (the one under way too) or empty the sprite's list.
TEST_F(Sprite3DTest, AttachNodeRemovalsSurviveHandlersThatChangeTheList) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    struct Case {
        const char* name;
        bool all;                                   // removeAllAttachNode, else removeAttachNode("lower")
        std::function<void(RecordSprite*)> handler;  // run by the first cleanup
    };
    const std::vector<Case> cases = {
        {"all, removing the other", true, [](RecordSprite* s) {
             s->removeAttachNode("upper");
             s->removeAttachNode("lower");
         }},
        {"all, asking again", true, [](RecordSprite* s) {
             s->getAttachNode("upper");
             s->getAttachNode("lower");
         }},
        {"all, again", true, [](RecordSprite* s) { s->removeAllAttachNode(); }},
        {"one, again", false, [](RecordSprite* s) { s->removeAttachNode("lower"); }},
        {"one, all", false, [](RecordSprite* s) { s->removeAllAttachNode(); }},
        {"one, asking again", false, [](RecordSprite* s) {
             s->getAttachNode("lower");
             s->getAttachNode("upper");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordSprite* sprite = arm();
        ASSERT_NE(sprite, nullptr);
        sprite->retain();
        AttachNode* upper = sprite->getAttachNode("upper");
        AttachNode* lower = sprite->getAttachNode("lower");
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(lower, nullptr);
        int cleanups = 0;
        engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& event) {
            if (event.kind != kScriptEventNode || event.action != kScriptNodeCleanup) return;
            if (event.object != upper && event.object != lower) return;
            if (++cleanups == 1) c.handler(sprite);
        };
        if (c.all) {
            sprite->removeAllAttachNode();
        } else {
            sprite->removeAttachNode("lower");
        }
        engine->onEvent = nullptr;
        EXPECT_GE(cleanups, 1);
        // Whatever the handlers did, each answered node is the sprite's child, and asked for twice
        // the same.
        for (const char* bone : {"upper", "lower"}) {
            AttachNode* node = sprite->getAttachNode(bone);
            ASSERT_NE(node, nullptr) << bone;
            EXPECT_EQ(node->getParent(), sprite) << bone;
            EXPECT_EQ(sprite->getAttachNode(bone), node) << bone;
        }
        sprite->release();
        scene_test::drainAutoreleasePool();
    }
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

TEST_F(Sprite3DTest, TranslucencyAndActionsChangeHowTheMeshesAreQueued) {
    RecordSprite* sprite = spriteOf(boxMesh(Vec3(1, 1, 1)));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition3D(Vec3(0, 0, -10));
    sprite->setGlobalZOrder(5);
    add(sprite);
    const MeshCommand& command = sprite->getMesh()->getMeshCommand();
    render();
    EXPECT_FALSE(command.isTransparent());
    EXPECT_EQ(command.getGlobalOrder(), 5.0f);
    sprite->setOpacity(254);
    render();
    EXPECT_TRUE(command.isTransparent());
    EXPECT_EQ(command.getGlobalOrder(), 0.0f);
    EXPECT_FALSE(command.isDepthWriteEnabled());
    EXPECT_FALSE(sprite->isForceDepthWrite());
    sprite->runAction(DelayTime::create(1));
    EXPECT_TRUE(sprite->isForceDepthWrite());
    render();
    EXPECT_TRUE(command.isDepthWriteEnabled());
}

TEST_F(Sprite3DTest, RecordsWhoseSkinCannotBeDrawnMakeNoSprite) {
    MeshDatas meshes;
    meshes.meshDatas.push_back(armMesh());
    NodeDatas nodes;
    nodes.skeleton.push_back(armSkeleton());
    auto armRecord = armNode();
    armRecord->parts[0]->bones[1] = "wrist";  // not in the skeleton
    nodes.nodes.push_back(std::move(armRecord));
    EXPECT_EQ(RecordSprite::create(nodes, meshes), nullptr);
}

}  // namespace sprite3d_tests
}  // namespace bolt
