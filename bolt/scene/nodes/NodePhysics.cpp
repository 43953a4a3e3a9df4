#include <cmath>
#include <cstring>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeRareState.h"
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

PhysicsBody* Node::attachedPhysicsBody() const {
    return _rare ? _rare->physicsBody : nullptr;
}

float Node::physicsRotation() const {
    return _rare ? _rare->physicsRotation : 0.0f;
}

void Node::setPhysicsRotation(float rotation) {
    // Nodes under a physics world all pass here each step; the unrotated ones need no record. A
    // negative zero is kept: the body is handed the value as it stands.
    if (!_rare && rotation == 0.0f && !std::signbit(rotation)) return;
    rareState().physicsRotation = rotation;
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == getPhysicsBody()) return;
    const PhysicsHooks& hooks = physicsHooks();

    // Ours before its old node lets go: that node's reference may be the last one.
    if (body && hooks.retainBody) hooks.retainBody(body);
    // A body leaving its world ends its contacts there at once, and their separate handlers
    // (scripts) may give this node a body meanwhile: that one goes too, so that the body asked for
    // is the node's only one (else it stayed in its world, naming this node, which did not carry it).
    const auto dropBodies = [this, body, &hooks] {
        while (_hasPhysicsBody && _rare->physicsBody != body) {
            PhysicsBody* old = _rare->physicsBody;
            _rare->physicsBody = nullptr;
            _hasPhysicsBody = false;
            if (hooks.removeFromWorld) hooks.removeFromWorld(old);
            if (hooks.setNode) hooks.setNode(old, nullptr);
            if (hooks.releaseBody) hooks.releaseBody(old);
        }
    };
    dropBodies();
    if (!body) return;
    Node* owner = hooks.getNode ? hooks.getNode(body) : nullptr;
    if (owner && owner != this) owner->setPhysicsBody(nullptr);
    dropBodies();
    if (_hasPhysicsBody) {
        // A handler gave it this very body meanwhile.
        if (hooks.releaseBody) hooks.releaseBody(body);
        return;
    }
    if (hooks.setNode) hooks.setNode(body, this);
    if (!(_anchorPoint.x == 0.5f && _anchorPoint.y == 0.5f)) setAnchorPoint(Vec2(0.5f, 0.5f));
    RareState& rare = rareState();
    rare.physicsBody = body;
    rare.physicsScaleStartX = _scaleX;
    rare.physicsScaleStartY = _scaleY;
    _hasPhysicsBody = true;

    Scene* scene = getScene();
    PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr;
    if (world) {
        _physicsTransformDirty = true;
        if (hooks.addBody) hooks.addBody(world, body);
    }
}

void Node::removeFromPhysicsWorld() {
    const PhysicsHooks& hooks = physicsHooks();
    // Without the physics library no node has a body.
    if (!hooks.removeFromWorld) return;
    // A body that leaves its world ends its contacts there at once, and their separate handlers
    // (scripts) may take nodes of this subtree away or free them: the walk holds this node and the
    // children it started with, and walks those that are still its children.
    const RefPtr<Node> self(getReferenceCount() > 0 ? this : nullptr);
    if (_hasPhysicsBody) hooks.removeFromWorld(_rare->physicsBody);
    if (_children.empty()) return;
    const std::vector<RefPtr<Node>> children(_children.begin(), _children.end());
    for (const RefPtr<Node>& child : children) {
        if (child && child->getParent() == this) child->removeFromPhysicsWorld();
    }
}

namespace node_physics_sync {

bool readingBody = false;

// The siblings of a physics scene share their parent's transform: its inverse is taken once for
// them all rather than once for each node whose body moved.
const Mat4& inverseOf(const Mat4& transform) {
    static Mat4 lastTransform;
    static Mat4 lastInverse;
    static bool valid = false;
    if (!valid || std::memcmp(lastTransform.m, transform.m, sizeof(transform.m)) != 0) {
        lastTransform = transform;
        lastInverse = transform.getInversed();
        valid = true;
    }
    return lastInverse;
}

}  // namespace node_physics_sync

void Node::syncFromPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags) {
    const PhysicsHooks& hooks = physicsHooks();
    PhysicsBody* body = _rare->physicsBody;
    if (hooks.readForNode) {
        // Every node of a physics scene passes here at every visit: one call into the physics
        // library rather than four.
        node_physics_sync::readingBody = true;
        Vec2 bodyPosition;
        float bodyRotation;
        const bool moved = hooks.readForNode(body, parentFlags != 0, &bodyPosition, &bodyRotation);
        if (moved) takePhysicsPosition(parentTransform, bodyPosition);
        takePhysicsRotation(bodyRotation);
        node_physics_sync::readingBody = false;
        return;
    }
    if (!hooks.getPosition || !hooks.getRotation) return;

    // Following its body is no change the world must hear of: the visit that runs this takes up
    // the new transform at once, so the world's next push would find nothing changed below this
    // node and only walk the whole scene to learn so.
    node_physics_sync::readingBody = true;
    const Vec2 bodyPosition = hooks.getPosition(body);
    const Vec2 recorded = hooks.getRecordedPosition ? hooks.getRecordedPosition(body) : Vec2(NAN, NAN);
    if (parentFlags != 0 || !(bodyPosition.x == recorded.x && bodyPosition.y == recorded.y)) {
        if (hooks.setRecordedPosition) hooks.setRecordedPosition(body, bodyPosition);
        takePhysicsPosition(parentTransform, bodyPosition);
    }
    takePhysicsRotation(hooks.getRotation(body));
    node_physics_sync::readingBody = false;
}

void Node::takePhysicsPosition(const Mat4& parentTransform, const Vec2& bodyPosition) {
    Vec3 local;
    node_physics_sync::inverseOf(parentTransform).transformVector(bodyPosition.x, bodyPosition.y, 0.0f, 1.0f, &local);
    setPosition(local.x, local.y);
}

void Node::takePhysicsRotation(float bodyRotation) {
    setPhysicsRotation(bodyRotation);
    setRotation(physicsRotation() - (_parent ? _parent->physicsRotation() : 0.0f));
}

void Node::pushTransformToPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags, float parentScaleX,
                                      float parentScaleY) {
    _updateTransformFromPhysics = false;
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    _updateTransformFromPhysics = true;

    if (_parent) setPhysicsRotation(_parent->physicsRotation() + _rotationZ_X);

    const float scaleX = _scaleX * parentScaleX;
    const float scaleY = _scaleY * parentScaleY;
    if (_hasPhysicsBody && ((flags & FLAGS_DIRTY_MASK) || _physicsTransformDirty)) {
        _physicsTransformDirty = false;
        const PhysicsHooks& hooks = physicsHooks();
        const RareState& rare = *_rare;
        Vec3 world;
        parentTransform.transformVector(_position.x, _position.y, 0.0f, 1.0f, &world);
        if (hooks.setPosition) hooks.setPosition(rare.physicsBody, Vec2(world.x, world.y));
        if (hooks.setScale)
            hooks.setScale(rare.physicsBody, scaleX / rare.physicsScaleStartX,
                           scaleY / rare.physicsScaleStartY);
        if (hooks.setRotation) hooks.setRotation(rare.physicsBody, rare.physicsRotation);
    }

    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i])
            _children[i]->pushTransformToPhysicsBody(_modelViewTransform, flags, scaleX, scaleY);
    }
}

}  // namespace bolt
