#pragma once

// What the physics tests share: a director with the scene graph's and the physics library's tables
// installed, a scene with a world that lives for one test, and a node carrying a body.

#include <gtest/gtest.h>

#include <vector>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsContact.h"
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
        // Contacts reach listeners through the director's dispatcher, which a running director enables.
        dispatcherWasEnabled = scene_test::director()->getEventDispatcher()->isEnabled();
        scene_test::director()->getEventDispatcher()->setEnabled(true);
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        for (EventListener* listener : listeners)
            scene_test::director()->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
        scene_test::drainAutoreleasePool();
        if (scene) scene->release();
        scene = nullptr;
        world = nullptr;
        scene_test::drainAutoreleasePool();
        scene_test::director()->getEventDispatcher()->setEnabled(dispatcherWasEnabled);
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

    // Registers the listener with the director's dispatcher until the end of the test; the
    // dispatcher only takes a listener that has a callback.
    template <class Listener>
    Listener* listen(Listener* listener, int priority = 1) {
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
        listeners.push_back(listener);
        return listener;
    }

    // A static floor along y = 0 and a ball of radius 10 whose lowest point is 2 above it; both
    // report their contacts, and the ball lands without bouncing.
    struct Drop {
        PhysicsBody* floor;
        PhysicsBody* ball;
    };
    Drop dropBallOnFloor() {
        PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-200, 0), Vec2(200, 0));
        PhysicsBody* ball = PhysicsBody::createCircle(10.0f, PhysicsShapeMaterial(0.1f, 0.0f, 0.5f));
        floor->setContactTestBitmask(-1);
        ball->setContactTestBitmask(-1);
        place(floor, Vec2(0, 0));
        place(ball, Vec2(0, 13));
        return {floor, ball};
    }

    std::vector<EventListener*> listeners;
    bool dispatcherWasEnabled = false;
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

}  // namespace physics_test
}  // namespace bolt
