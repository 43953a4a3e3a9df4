#include "bolt/physics/PhysicsDebugDraw.h"

#include "bolt/physics/PhysicsWorld.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"

namespace bolt {

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {
    _drawNode = DrawNode::create();
    if (_drawNode) world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    if (_drawNode) _drawNode->removeFromParent();
    _drawNode = nullptr;
}

bool PhysicsDebugDraw::begin() {
    if (!_drawNode) return false;
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::end() {}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    (void)shape;
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    (void)joint;
}

void PhysicsDebugDraw::drawContact() {}

}  // namespace bolt
