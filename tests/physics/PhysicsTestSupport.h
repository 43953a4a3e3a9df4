#pragma once

// What the physics tests share: a director with the scene graph's and the physics library's tables
// installed, a scene with a world that lives for one test, and a node carrying a body.

#include <gtest/gtest.h>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsJoint.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace physics_test {

constexpr float kFrame = 1.0f / 60.0f;

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        installSceneGraphHooks();
        installPhysicsSceneHooks();
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        scene_test::drainAutoreleasePool();
        if (scene) scene->release();
        scene = nullptr;
        world = nullptr;
        scene_test::drainAutoreleasePool();
    }

    // A node at the position carrying the body, added to the scene.
    Node* place(PhysicsBody* body, const Vec2& position) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }

    void frames(int count, float delta = kFrame) {
        for (int i = 0; i < count; ++i) world->update(delta);
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

}  // namespace physics_test
}  // namespace bolt
