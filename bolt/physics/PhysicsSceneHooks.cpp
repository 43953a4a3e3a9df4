/*
 * Fills a table of lambdas without captures, each forwarding to one PhysicsWorld or PhysicsBody
 * member, and hands it to the scene graph in a single call. Scene code then creates, steps and
 * deletes worlds, and moves, scales and reads bodies, through these entries. Nothing is remembered
 * here: an entry works on the pointers it is given and checks none of them for null.
 */
#include "bolt/physics/PhysicsSceneHooks.h"

#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/scene/nodes/PhysicsHooks.h"

namespace bolt {

void installPhysicsSceneHooks() {
    PhysicsHooks hooks;
    hooks.createWorld = [](Scene* scene) { return PhysicsWorld::create(scene); };
    // A world is ended by a plain delete, so the caller must drop its pointer; bodies are counted
    // instead, through the retain and release entries below.
    hooks.destroyWorld = [](PhysicsWorld* world) { delete world; };
    hooks.addBody = [](PhysicsWorld* world, PhysicsBody* body) { world->addBody(body); };
    hooks.isAutoStep = [](const PhysicsWorld* world) { return world->isAutoStep(); };
    hooks.step = [](PhysicsWorld* world, float delta) { world->update(delta, false); };
    hooks.setTransformsStale = [](PhysicsWorld* world) { world->setBodyTransformsDirty(); };
    hooks.retainBody = [](PhysicsBody* body) { body->retain(); };
    hooks.releaseBody = [](PhysicsBody* body) { body->release(); };
    hooks.getNode = [](const PhysicsBody* body) { return body->getNode(); };
    hooks.setNode = [](PhysicsBody* body, Node* node) { body->setNode(node); };
    hooks.getWorld = [](const PhysicsBody* body) { return body->getWorld(); };
    hooks.removeFromWorld = [](PhysicsBody* body) { body->removeFromWorld(); };
    hooks.getPosition = [](const PhysicsBody* body) { return body->getPosition(); };
    hooks.setPosition = [](PhysicsBody* body, const Vec2& position) { body->setPosition(position); };
    hooks.getRotation = [](const PhysicsBody* body) { return body->getRotation(); };
    hooks.setRotation = [](PhysicsBody* body, float degrees) { body->setRotation(degrees); };
    hooks.setScale = [](PhysicsBody* body, float scaleX, float scaleY) { body->setScale(scaleX, scaleY); };
    hooks.getRecordedPosition = [](const PhysicsBody* body) { return body->getRecordedPosition(); };
    hooks.setRecordedPosition = [](PhysicsBody* body, const Vec2& position) {
        body->setRecordedPosition(position);
    };
    hooks.readForNode = [](PhysicsBody* body, bool always, Vec2* position, float* rotation) {
        return body->readForNode(always, position, rotation);
    };
    // Comes last, since the entries must be set before the scene graph receives the table.
    installPhysicsHooks(hooks);
}

}  // namespace bolt
