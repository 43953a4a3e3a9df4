#pragma once

#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class Node;
class Scene;
class PhysicsBody;
class PhysicsWorld;

// The physics library sits above the scene graph: scenes hold their world and nodes their body as
// pointers to incomplete types and reach them only through this table, which the physics library
// installs. With nothing installed no scene gets a world and no node a body. Any entry may be left
// null; the scene graph then skips that step. Main thread only.
struct PhysicsHooks {
    // ---- worlds ----
    // A new world attached to the scene, owned by it; null on failure.
    PhysicsWorld* (*createWorld)(Scene* scene) = nullptr;
    void (*destroyWorld)(PhysicsWorld* world) = nullptr;
    void (*addBody)(PhysicsWorld* world, PhysicsBody* body) = nullptr;
    // Whether the director steps the world itself every frame.
    bool (*isAutoStep)(const PhysicsWorld* world) = nullptr;
    void (*step)(PhysicsWorld* world, float delta) = nullptr;
    // Asks the world to push its scene's node transforms into the bodies before its next step.
    void (*setTransformsStale)(PhysicsWorld* world) = nullptr;

    // ---- bodies ----
    void (*retainBody)(PhysicsBody* body) = nullptr;
    void (*releaseBody)(PhysicsBody* body) = nullptr;
    Node* (*getNode)(const PhysicsBody* body) = nullptr;
    void (*setNode)(PhysicsBody* body, Node* node) = nullptr;
    PhysicsWorld* (*getWorld)(const PhysicsBody* body) = nullptr;
    // Nothing when the body is in no world.
    void (*removeFromWorld)(PhysicsBody* body) = nullptr;
    Vec2 (*getPosition)(const PhysicsBody* body) = nullptr;  // world coordinates
    void (*setPosition)(PhysicsBody* body, const Vec2& position) = nullptr;
    float (*getRotation)(const PhysicsBody* body) = nullptr;  // degrees
    void (*setRotation)(PhysicsBody* body, float degrees) = nullptr;
    void (*setScale)(PhysicsBody* body, float scaleX, float scaleY) = nullptr;
    // The position the body last reported to its node.
    Vec2 (*getRecordedPosition)(const PhysicsBody* body) = nullptr;
    void (*setRecordedPosition)(PhysicsBody* body, const Vec2& position) = nullptr;
    // What a node following its body reads at every visit, in one call: the body's rotation
    // (degrees) and its position (world coordinates). True when the node must take the position:
    // always when asked, else when it differs from the one last reported; the position is then
    // recorded as reported. Without it the node reads the entries above one by one.
    bool (*readForNode)(PhysicsBody* body, bool always, Vec2* position, float* rotation) = nullptr;
};

// Install a default table to uninstall.
void installPhysicsHooks(const PhysicsHooks& hooks);
const PhysicsHooks& physicsHooks();

namespace node_physics_sync {
// Set while a node takes its place from its body, when that need not mark the world's body
// transforms stale (main thread only, like the scene graph).
extern bool readingBody;
}  // namespace node_physics_sync

}  // namespace bolt
