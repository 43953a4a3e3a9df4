#include <cmath>

#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace node_physics_detail {
PhysicsHooks& table() {
    static PhysicsHooks hooks;
    return hooks;
}
}  // namespace node_physics_detail

void installPhysicsHooks(const PhysicsHooks& hooks) {
    node_physics_detail::table() = hooks;
}

const PhysicsHooks& physicsHooks() {
    return node_physics_detail::table();
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) return;
    const PhysicsHooks& hooks = physicsHooks();

    if (_physicsBody) {
        PhysicsBody* old = _physicsBody;
        _physicsBody = nullptr;
        if (hooks.removeFromWorld) hooks.removeFromWorld(old);
        if (hooks.setNode) hooks.setNode(old, nullptr);
        if (hooks.releaseBody) hooks.releaseBody(old);
    }
    if (!body) return;

    Node* owner = hooks.getNode ? hooks.getNode(body) : nullptr;
    if (owner && owner != this) owner->setPhysicsBody(nullptr);
    if (hooks.setNode) hooks.setNode(body, this);
    if (hooks.retainBody) hooks.retainBody(body);
    if (!(_anchorPoint.x == 0.5f && _anchorPoint.y == 0.5f)) setAnchorPoint(Vec2(0.5f, 0.5f));
    _physicsBody = body;
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;

    Scene* scene = getScene();
    PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr;
    if (world) {
        _physicsTransformDirty = true;
        if (hooks.addBody) hooks.addBody(world, body);
    }
}

void Node::removeFromPhysicsWorld() {
    if (_physicsBody && physicsHooks().removeFromWorld) physicsHooks().removeFromWorld(_physicsBody);
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]) _children[i]->removeFromPhysicsWorld();
    }
}

void Node::syncFromPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags) {
    const PhysicsHooks& hooks = physicsHooks();
    if (!hooks.getPosition || !hooks.getRotation) return;

    const Vec2 bodyPosition = hooks.getPosition(_physicsBody);
    const Vec2 recorded =
        hooks.getRecordedPosition ? hooks.getRecordedPosition(_physicsBody) : Vec2(NAN, NAN);
    if (parentFlags != 0 || !(bodyPosition.x == recorded.x && bodyPosition.y == recorded.y)) {
        if (hooks.setRecordedPosition) hooks.setRecordedPosition(_physicsBody, bodyPosition);
        Vec3 local;
        parentTransform.getInversed().transformVector(bodyPosition.x, bodyPosition.y, 0.0f, 1.0f, &local);
        setPosition(local.x, local.y);
    }
    _physicsRotation = hooks.getRotation(_physicsBody);
    setRotation(_physicsRotation - (_parent ? _parent->_physicsRotation : 0.0f));
}

void Node::pushTransformToPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags, float parentScaleX,
                                      float parentScaleY) {
    _updateTransformFromPhysics = false;
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    _updateTransformFromPhysics = true;

    if (_parent) _physicsRotation = _parent->_physicsRotation + _rotationZ_X;

    const float scaleX = _scaleX * parentScaleX;
    const float scaleY = _scaleY * parentScaleY;
    if (_physicsBody && ((flags & FLAGS_DIRTY_MASK) || _physicsTransformDirty)) {
        _physicsTransformDirty = false;
        const PhysicsHooks& hooks = physicsHooks();
        Vec3 world;
        parentTransform.transformVector(_position.x, _position.y, 0.0f, 1.0f, &world);
        if (hooks.setPosition) hooks.setPosition(_physicsBody, Vec2(world.x, world.y));
        if (hooks.setScale)
            hooks.setScale(_physicsBody, scaleX / _physicsScaleStartX, scaleY / _physicsScaleStartY);
        if (hooks.setRotation) hooks.setRotation(_physicsBody, _physicsRotation);
    }

    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i])
            _children[i]->pushTransformToPhysicsBody(_modelViewTransform, flags, scaleX, scaleY);
    }
}

}  // namespace bolt
