#include "bolt/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "bolt/physics/PhysicsJoint.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/physics/detail/ChipmunkStorage.h"
#include "bolt/physics/detail/PhysicsHelper.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

using physics_detail::isFinite;
using physics_detail::toCp;
using physics_detail::toVec2;

namespace physics_body_detail {

// Every body steps its velocity here: gravity can be switched off per body, the velocity limits
// live on our side (Chipmunk 7 has none), a dynamic body of infinite mass (a kinematic body to
// Chipmunk, which refuses infinite masses) still falls as such a body always has, and the force
// and torque a body was given hold until resetForces (Chipmunk 7 clears them at every step).
void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    if (owner && !owner->isGravityEnabled()) gravity = cpvzero;
    if (cpBodyGetType(body) == CP_BODY_TYPE_KINEMATIC) {
        cpBodySetVelocity(body, cpvadd(cpvmult(cpBodyGetVelocity(body), damping), cpvmult(gravity, dt)));
        cpBodySetAngularVelocity(body, cpBodyGetAngularVelocity(body) * damping);
    } else {
        // Put back as they were, without waking the body as Chipmunk's setters would.
        const cpVect force = body->f;
        const cpFloat torque = body->t;
        cpBodyUpdateVelocity(body, gravity, damping, dt);
        body->f = force;
        body->t = torque;
    }
    if (!owner) return;
    const cpFloat limit = owner->getVelocityLimit();
    if (limit < INFINITY) cpBodySetVelocity(body, cpvclamp(cpBodyGetVelocity(body), limit));
    const cpFloat angularLimit = owner->getAngularVelocityLimit();
    if (angularLimit < INFINITY) {
        const cpFloat w = cpBodyGetAngularVelocity(body);
        cpBodySetAngularVelocity(body, std::max(-angularLimit, std::min(w, angularLimit)));
    }
}

// The mass and the moment are sums over the shapes that start from a default: the default goes
// at the first addition and comes back when the sum falls to zero or below; infinity absorbs
// every later addition.
void accumulate(float& sum, bool& isDefault, float delta, float fallback) {
    if (delta == PHYSICS_INFINITY) {
        sum = PHYSICS_INFINITY;
        isDefault = false;
        return;
    }
    if (isDefault) {
        sum = 0.0f;
        isDefault = false;
    }
    if (sum + delta > 0.0f) {
        sum += delta;
    } else {
        sum = fallback;
        isDefault = true;
    }
}

bool spaceLocked(cpBody* body) {
    cpSpace* space = body ? cpBodyGetSpace(body) : nullptr;
    return space && cpSpaceIsLocked(space);
}

// Below this many bodies a group sleeps through Chipmunk's own searches of its space's lists, which
// then cost less than a pass over them.
constexpr std::size_t kGroupSleptInOnePass = 8;

// Takes out of the list, keeping the order of the rest, the entries that `leaves` picks.
template <class Leaves>
void removeFromList(cpArray* list, Leaves leaves) {
    int kept = 0;
    for (int i = 0; i < list->num; ++i) {
        if (!leaves(list->arr[i])) list->arr[kept++] = list->arr[i];
    }
    for (int i = kept; i < list->num; ++i) list->arr[i] = nullptr;
    list->num = kept;
}

// A spatial index that holds nothing and takes nothing, for Chipmunk to remove shapes from that
// have left the real one already.
cpSpatialIndex* emptyIndex() {
    static cpSpatialIndexClass holdsNothing = {
        [](cpSpatialIndex*) {},
        [](cpSpatialIndex*) { return 0; },
        [](cpSpatialIndex*, cpSpatialIndexIteratorFunc, void*) {},
        [](cpSpatialIndex*, void*, cpHashValue) -> cpBool { return cpFalse; },
        [](cpSpatialIndex*, void*, cpHashValue) {},
        [](cpSpatialIndex*, void*, cpHashValue) {},
        [](cpSpatialIndex*) {},
        [](cpSpatialIndex*, void*, cpHashValue) {},
        [](cpSpatialIndex*, cpSpatialIndexQueryFunc, void*) {},
        [](cpSpatialIndex*, void*, cpBB, cpSpatialIndexQueryFunc, void*) {},
        [](cpSpatialIndex*, void*, cpVect, cpVect, cpFloat, cpSpatialIndexSegmentQueryFunc, void*) {},
    };
    static cpSpatialIndex index{&holdsNothing, nullptr, nullptr, nullptr};
    return &index;
}

// Puts the group to sleep as one, its first body the root (the others may change places).
// Chipmunk's own way costs a settled pile of thousands time in the square of its size, three ways,
// which a group that is not small avoids here:
// - It takes a body it puts to sleep, and each arbiter and constraint the body owns, out of its
//   space's lists by a linear search (the body twice). The group's entries leave the lists here in
//   one pass, and Chipmunk searches empty lists.
// - It moves each shape from the moving shapes' index to the resting shapes' one, where the shape
//   is paired with the moving shapes it overlaps: with the rest of the pile still among them, whose
//   boxes keep the speed they fell at, each meets hundreds. The group's shapes leave the moving
//   index first, all of them, and Chipmunk takes them out of an index that holds nothing.
// - It inserts the shapes into the resting shapes' tree one at a time, each where it adds least:
//   in the order of the flood, each shape at the edge of those before it, the tree grows ever
//   deeper. The members after the root sleep in an order shuffled the same way at every run, and
//   the tree stays shallow.
template <class IsMember>
void sleepAsGroup(cpSpace* space, std::vector<cpBody*>& group, IsMember isMember) {
    const auto sleep = [&group](std::size_t member) {
        if (member == 0)
            cpBodySleep(group[0]);
        else
            cpBodySleepWithGroup(group[member], group[0]);
    };
    if (group.size() < kGroupSleptInOnePass) {
        for (std::size_t i = 0; i < group.size(); ++i) sleep(i);
        return;
    }
    std::uint32_t draw = 1;
    for (std::size_t i = group.size() - 1; i > 1; --i) {
        draw = draw * 1664525u + 1013904223u;
        std::swap(group[i], group[1 + (draw >> 8) % i]);
    }
    // What Chipmunk takes out of the lists with a body: the body, and the arbiters and constraints
    // whose first body is the body itself or a static one (a static body never sleeps, and the
    // other body of such an entry is in the group too).
    const auto ownedByGroup = [&isMember](cpBody* first, cpBody* second) {
        return isMember(first) || (cpBodyGetType(first) == CP_BODY_TYPE_STATIC && isMember(second));
    };
    removeFromList(space->dynamicBodies,
                   [&isMember](void* body) { return isMember(static_cast<cpBody*>(body)); });
    removeFromList(space->arbiters, [&ownedByGroup](void* entry) {
        const auto* arbiter = static_cast<cpArbiter*>(entry);
        return ownedByGroup(arbiter->body_a, arbiter->body_b);
    });
    removeFromList(space->constraints, [&ownedByGroup](void* entry) {
        const auto* constraint = static_cast<cpConstraint*>(entry);
        return ownedByGroup(constraint->a, constraint->b);
    });
    for (cpBody* member : group) {
        cpBodyEachShape(
            member,
            [](cpBody*, cpShape* shape, void* index) {
                cpSpatialIndexRemove(static_cast<cpSpatialIndex*>(index), shape, shape->hashid);
            },
            space->dynamicShapes);
    }

    cpSpatialIndex* const movingShapes = space->dynamicShapes;
    cpArray* const movingBodies = space->dynamicBodies;
    cpArray* const arbiters = space->arbiters;
    cpArray* const constraints = space->constraints;
    cpArray empty{0, 0, nullptr};
    space->dynamicShapes = emptyIndex();
    space->dynamicBodies = &empty;
    space->arbiters = &empty;
    space->constraints = &empty;
    for (std::size_t i = 0; i < group.size(); ++i) sleep(i);
    space->dynamicShapes = movingShapes;
    space->dynamicBodies = movingBodies;
    space->arbiters = arbiters;
    space->constraints = constraints;
}

}  // namespace physics_body_detail

using namespace physics_body_detail;

PhysicsBody::PhysicsBody() = default;

PhysicsBody::~PhysicsBody() {
    // A joint never outlives one of its bodies: it is deleted, and leaves the other body and every
    // list of its world.
    std::vector<PhysicsJoint*> joints;
    joints.swap(_joints);
    for (PhysicsJoint* joint : joints) PhysicsJoint::destroy(joint);
    // A joint taken out of its world without being deleted is its creator's and lives on while its
    // other body does, without the constraints that point at this Chipmunk body (its values stay,
    // and a world it is added to deletes it). With both bodies gone nothing can use it any more,
    // and a script, which cannot delete a joint, would leak it: it goes with its last body.
    joints.clear();
    joints.swap(_removedJoints);
    for (PhysicsJoint* joint : joints) {
        PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
        if (other && other != this)
            joint->dropConstraints();
        else
            PhysicsJoint::destroy(joint);
    }
    // Shapes held elsewhere go back to the shared static body before this Chipmunk body goes.
    for (PhysicsShape* shape : _shapes) {
        shape->_body = nullptr;
        shape->attachChipmunkShapes();
    }
    _shapes.clear();
    if (_cpBody) {
        if (cpSpace* space = cpBodyGetSpace(_cpBody)) {
            if (!cpSpaceIsLocked(space)) cpSpaceRemoveBody(space, _cpBody);
        }
        physics_detail::freeBody(_cpBody);
    }
}

bool PhysicsBody::init() {
    installPhysicsSceneHooks();
    _cpBody = physics_detail::newBody(_mass, _moment);
    if (!_cpBody) return false;
    cpBodySetUserData(_cpBody, this);
    refreshVelocityFunction();
    return true;
}

PhysicsBody* PhysicsBody::create() {
    auto* body = new (std::nothrow) PhysicsBody();
    if (body && body->init()) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

PhysicsBody* PhysicsBody::create(float mass) {
    PhysicsBody* body = create();
    if (body) body->setMass(mass);
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    PhysicsBody* body = create();
    if (body) {
        body->setMass(mass);
        body->setMoment(moment);
    }
    return body;
}

template <class Shape, class... Args>
PhysicsBody* PhysicsBody::createWithShape(bool edge, Args&&... args) {
    PhysicsBody* body = create();
    if (!body) return nullptr;
    body->addShape(Shape::create(std::forward<Args>(args)...), true);
    if (edge) body->setDynamic(false);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsShapeMaterial& material,
                                       const Vec2& offset) {
    return createWithShape<PhysicsShapeCircle>(false, radius, material, offset);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsShapeMaterial& material,
                                    const Vec2& offset) {
    return createWithShape<PhysicsShapeBox>(false, size, material, offset);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsShapeMaterial& material,
                                        const Vec2& offset) {
    return createWithShape<PhysicsShapePolygon>(false, points, count, material, offset);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b,
                                            const PhysicsShapeMaterial& material, float border) {
    return createWithShape<PhysicsShapeEdgeSegment>(true, a, b, material, border);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsShapeMaterial& material, float border,
                                        const Vec2& offset) {
    return createWithShape<PhysicsShapeEdgeBox>(true, size, material, border, offset);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count,
                                            const PhysicsShapeMaterial& material, float border) {
    return createWithShape<PhysicsShapeEdgePolygon>(true, points, count, material, border);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsShapeMaterial& material,
                                          float border) {
    return createWithShape<PhysicsShapeEdgeChain>(true, points, count, material, border);
}

// ---------------------------------------------------------------- shapes

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) return nullptr;
    if (_shapes.contains(shape)) return shape;
    shape->retain();  // setBody may drop the last reference its previous body held
    shape->setBody(this);
    if (addMassAndMoment) {
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    if (_world && cpBodyGetSpace(_cpBody)) _world->addShapeToSpace(shape);
    _shapes.pushBack(shape);
    shape->release();
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (!shape || !_shapes.contains(shape)) return;
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    // The shape leaves the body before it leaves the space, where the separate handlers of its
    // contacts run and may give it to another body or remove it again.
    const RefPtr<PhysicsShape> keep(shape);
    _shapes.eraseObject(shape);
    shape->_body = nullptr;
    if (_world) {
        _world->removeShapeFromSpace(shape);
    } else if (PhysicsWorld* stepping = worldStillHolding(shape)) {
        // The body left a world that was stepping, and is in its space until the step is over, with
        // this shape: that world takes the shape out then, and keeps it alive until it has (the
        // space would collide a freed shape).
        stepping->removeShapeFromSpace(shape);
    } else {
        shape->attachChipmunkShapes();
    }
}

PhysicsWorld* PhysicsBody::worldStillHolding(const PhysicsShape* shape) {
    for (cpShape* cpshape : shape->_cpShapes) {
        if (cpSpace* space = cpShapeGetSpace(cpshape)) return PhysicsWorld::ofSpace(space);
    }
    return nullptr;
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    removeShape(getShape(tag), reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    Vector<PhysicsShape*> shapes(_shapes);
    for (PhysicsShape* shape : shapes) removeShape(shape, reduceMassAndMoment);
}

PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag) return shape;
    }
    return nullptr;
}

// ---------------------------------------------------------------- mass and moment

void PhysicsBody::applyChipmunkMassAndType() {
    const cpBodyType type = !_dynamic                   ? CP_BODY_TYPE_STATIC
                            : _mass == PHYSICS_INFINITY ? CP_BODY_TYPE_KINEMATIC
                                                        : CP_BODY_TYPE_DYNAMIC;
    if (cpBodyGetType(_cpBody) != type) {
        // Chipmunk moves the body between its space's lists: not while the space steps.
        if (spaceLocked(_cpBody)) {
            if (_world) _world->requestBodyDynamicChange(this);
            return;
        }
        // Chipmunk changes the type first and only then wakes the body, which it no longer does
        // for a body that is not dynamic any more: a resting body would keep its shapes where
        // resting bodies' shapes are, and Chipmunk would take them out of the wrong index.
        if (cpBodyIsSleeping(_cpBody)) cpBodyActivate(_cpBody);
        cpBodySetType(_cpBody, type);
        refreshVelocityFunction();
    }
    if (type == CP_BODY_TYPE_DYNAMIC) {
        const cpFloat moment = _rotationEnabled ? _moment : INFINITY;
        // Not while the space steps either: a body that stops turning there (a contact handler
        // turning its rotation off) would leave a joint on rotation that Chipmunk cannot solve in
        // the same step, which stops the process. Chipmunk takes the new mass and moment once the
        // step is over, and the world sits such joints out before the next.
        if (spaceLocked(_cpBody) && (cpBodyGetMass(_cpBody) != _mass || cpBodyGetMoment(_cpBody) != moment)) {
            if (_world) _world->requestBodyDynamicChange(this);
            return;
        }
        cpBodySetMass(_cpBody, _mass);
        cpBodySetMoment(_cpBody, moment);
    }
}

void PhysicsBody::addMass(float mass) {
    if (mass == -PHYSICS_INFINITY || mass != mass) return;
    accumulate(_mass, _massDefault, mass, DEFAULT_MASS);
    _density = _mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : (_area > 0.0f ? _mass / _area : 0.0f);
    if (_dynamic) applyChipmunkMassAndType();
}

void PhysicsBody::addMoment(float moment) {
    if (moment == -PHYSICS_INFINITY || moment != moment) return;
    accumulate(_moment, _momentDefault, moment, DEFAULT_MOMENT);
    if (_rotationEnabled && _dynamic) applyChipmunkMassAndType();
}

void PhysicsBody::setMass(float mass) {
    if (!(mass > 0.0f)) return;
    _mass = mass;
    _massDefault = false;
    _density = mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : (_area > 0.0f ? mass / _area : 0.0f);
    if (_dynamic) applyChipmunkMassAndType();
}

void PhysicsBody::setMoment(float moment) {
    if (!(moment > 0.0f)) return;
    _moment = moment;
    _momentDefault = false;
    if (_rotationEnabled && _dynamic) applyChipmunkMassAndType();
}

// ---------------------------------------------------------------- motion

void PhysicsBody::applyForce(const Vec2& force) {
    applyForce(force, Vec2::ZERO);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    if (!_dynamic || _mass == PHYSICS_INFINITY || !isFinite(force) || !isFinite(offset)) return;
    cpBodyApplyForceAtWorldPoint(_cpBody, toCp(force), cpvadd(cpBodyGetPosition(_cpBody), toCp(offset)));
    physics_detail::stopRunawayBody(_cpBody);  // forces add up
    holdForces();
}

void PhysicsBody::resetForces() {
    cpBodySetForce(_cpBody, cpvzero);
    cpBodySetTorque(_cpBody, 0.0);
    if (_holdsForces) {
        _holdsForces = false;
        refreshVelocityFunction();
    }
}

void PhysicsBody::holdForces() {
    if (_holdsForces) return;
    _holdsForces = true;
    refreshVelocityFunction();
}

void PhysicsBody::applyImpulse(const Vec2& impulse) {
    applyImpulse(impulse, Vec2::ZERO);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!isFinite(impulse) || !isFinite(offset)) return;
    if (cpBodyGetType(_cpBody) != CP_BODY_TYPE_DYNAMIC) return;  // infinite mass: no change
    cpBodyApplyImpulseAtWorldPoint(_cpBody, toCp(impulse), cpvadd(cpBodyGetPosition(_cpBody), toCp(offset)));
    physics_detail::stopRunawayBody(_cpBody);
}

void PhysicsBody::applyTorque(float torque) {
    if (!isFinite(torque)) return;
    cpBodySetTorque(_cpBody, torque);
    physics_detail::stopRunawayBody(_cpBody);
    holdForces();
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!_dynamic || !isFinite(velocity)) return;
    cpBodySetVelocity(_cpBody, toCp(velocity));
    physics_detail::stopRunawayBody(_cpBody);
}

Vec2 PhysicsBody::getVelocity() {
    return toVec2(cpBodyGetVelocity(_cpBody));
}

void PhysicsBody::setAngularVelocity(float velocity) {
    if (!_dynamic || !isFinite(velocity)) return;
    cpBodySetAngularVelocity(_cpBody, velocity);
    physics_detail::stopRunawayBody(_cpBody);
}

float PhysicsBody::getAngularVelocity() {
    return static_cast<float>(cpBodyGetAngularVelocity(_cpBody));
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) {
    return toVec2(cpBodyGetVelocityAtLocalPoint(_cpBody, toCp(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) {
    return toVec2(cpBodyGetVelocityAtWorldPoint(_cpBody, toCp(point)));
}

void PhysicsBody::setVelocityLimit(float limit) {
    if (limit != limit) return;
    cpBodyActivate(_cpBody);
    _velocityLimit = limit;
    refreshVelocityFunction();
}

float PhysicsBody::getVelocityLimit() {
    return _velocityLimit;
}

void PhysicsBody::setAngularVelocityLimit(float limit) {
    if (limit != limit) return;
    cpBodyActivate(_cpBody);
    _angularVelocityLimit = limit;
    refreshVelocityFunction();
}

float PhysicsBody::getAngularVelocityLimit() {
    return _angularVelocityLimit;
}

Vec2 PhysicsBody::world2Local(const Vec2& point) {
    return toVec2(cpvunrotate(cpvsub(toCp(point), cpBodyGetPosition(_cpBody)), cpBodyGetRotation(_cpBody)));
}

Vec2 PhysicsBody::local2World(const Vec2& point) {
    return toVec2(cpvadd(cpBodyGetPosition(_cpBody), cpvrotate(toCp(point), cpBodyGetRotation(_cpBody))));
}

void PhysicsBody::setLinearDamping(float damping) {
    _linearDamping = damping;
    refreshDamping();
}

void PhysicsBody::setAngularDamping(float damping) {
    _angularDamping = damping;
    refreshDamping();
}

void PhysicsBody::refreshDamping() {
    _isDamping = _linearDamping != 0.0f || _angularDamping != 0.0f;
    if (_isDamping && _world) _world->_dampedBodiesMayBeHere = true;
}

void PhysicsBody::applyDamping(float delta) {
    if (!_node || !_isDamping || !_dynamic || cpBodyIsSleeping(_cpBody)) return;
    const float linear = 1.0f - _linearDamping * delta;
    const float angular = 1.0f - _angularDamping * delta;
    const double linearFactor = std::max(0.0, std::min(1.0, static_cast<double>(linear)));
    const double angularFactor = std::max(0.0, std::min(1.0, static_cast<double>(angular)));
    if (!isFinite(linearFactor) || !isFinite(angularFactor)) return;
    cpBodySetVelocity(_cpBody, cpvmult(cpBodyGetVelocity(_cpBody), linearFactor));
    cpBodySetAngularVelocity(_cpBody, cpBodyGetAngularVelocity(_cpBody) * angularFactor);
}

// ---------------------------------------------------------------- flags

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == _dynamic) return;
    _dynamic = dynamic;
    applyChipmunkMassAndType();
}

void PhysicsBody::setEnable(bool enable) {
    if (enable == _enabled) return;
    _enabled = enable;
    if (!_world) return;
    if (enable)
        _world->requestBodyAdd(this);
    else
        _world->requestBodyRemove(this);
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (enable == _rotationEnabled) return;
    _rotationEnabled = enable;
    applyChipmunkMassAndType();
}

void PhysicsBody::setGravityEnable(bool enable) {
    _gravityEnabled = enable;
    refreshVelocityFunction();
}

void PhysicsBody::refreshVelocityFunction() {
    // A dynamic body under gravity without limits or held forces integrates as Chipmunk's own
    // bodies do: Chipmunk's function then serves it directly, without the world's, which would
    // reach into this object for every body at every step.
    const bool plain = cpBodyGetType(_cpBody) == CP_BODY_TYPE_DYNAMIC && _gravityEnabled && !_holdsForces &&
                       !(_velocityLimit < PHYSICS_INFINITY) && !(_angularVelocityLimit < PHYSICS_INFINITY);
    cpBodySetVelocityUpdateFunc(_cpBody, plain ? cpBodyUpdateVelocity : physics_body_detail::updateVelocity);
}

// The moving bodies that the body's constraints join it to or that touch it, directly or through
// others, the body first: Chipmunk keeps such bodies asleep or awake together. A body put to sleep
// alone while a joined one moves on breaks its contact graph (it stops the process at a later step),
// and one that touches a moving body has its contact started again by the next step, the first one
// dropped unended. Empty when one of them touches or is joined to a kinematic body, which Chipmunk
// never lets rest and which wakes what it reaches at every step.
//
// A game freezes a settled pile of thousands of bodies with one call: each body reached is marked
// with the search's number, so that the group is found in time linear in its size.
std::vector<cpBody*> PhysicsBody::restingGroup() {
    static std::uint64_t searches = 0;
    std::vector<cpBody*> group{_cpBody};
    cpSpace* space = cpBodyGetSpace(_cpBody);
    const std::uint64_t mark = _restingMark = ++searches;
    bool refused = false;
    auto reach = [&](cpBody* other) {
        if (!other || cpBodyGetSpace(other) != space) return;
        const cpBodyType type = cpBodyGetType(other);
        if (type == CP_BODY_TYPE_KINEMATIC) refused = true;
        if (type != CP_BODY_TYPE_DYNAMIC) return;
        auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(other));
        if (!owner || owner->_restingMark == mark) return;
        owner->_restingMark = mark;
        group.push_back(other);
    };
    for (std::size_t i = 0; i < group.size() && !refused; ++i)
        physics_detail::eachBodyReached(group[i], reach);
    if (refused) group.clear();
    return group;
}

void PhysicsBody::setResting(bool rest) {
    cpSpace* space = cpBodyGetSpace(_cpBody);
    // Only a dynamic body in a space can sleep or wake in Chipmunk; a locked space takes the
    // request after the step.
    if (!space || cpBodyGetType(_cpBody) != CP_BODY_TYPE_DYNAMIC) return;
    if (cpSpaceIsLocked(space)) {
        _pendingResting = rest ? 1 : 0;
        if (_world) _world->requestBodyDynamicChange(this);
        return;
    }
    _pendingResting = -1;
    if (rest && !cpBodyIsSleeping(_cpBody)) {
        // Sleeping needs a sleep threshold on the space; one this long never puts anything to
        // sleep by itself.
        if (cpSpaceGetSleepTimeThreshold(space) == INFINITY) cpSpaceSetSleepTimeThreshold(space, 1e30);
        // The bodies joined to it or touching it rest with it, as one group (those resting already
        // in another group wake first, to join this one); with a kinematic body among them, none.
        std::vector<cpBody*> group = restingGroup();
        if (group.empty()) return;
        for (cpBody* member : group) {
            if (cpBodyIsSleeping(member)) cpBodyActivate(member);
        }
        const std::uint64_t mark = _restingMark;
        sleepAsGroup(space, group, [mark](cpBody* body) {
            const auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
            return owner && owner->_restingMark == mark;
        });
    } else if (!rest && cpBodyIsSleeping(_cpBody)) {
        cpBodyActivate(_cpBody);
    }
}

bool PhysicsBody::isResting() const {
    return cpBodyIsSleeping(_cpBody);
}

void PhysicsBody::applyPendingChanges() {
    applyChipmunkMassAndType();
    if (_pendingResting >= 0) setResting(_pendingResting == 1);
}

// ---------------------------------------------------------------- filtering

void PhysicsBody::setCategoryBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}

int PhysicsBody::getCategoryBitmask() const {
    return _shapes.empty() ? static_cast<int>(0xFFFFFFFF) : _shapes.front()->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const {
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const {
    return _shapes.empty() ? static_cast<int>(0xFFFFFFFF) : _shapes.front()->getCollisionBitmask();
}

void PhysicsBody::setGroup(int group) {
    for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}

int PhysicsBody::getGroup() const {
    return _shapes.empty() ? 0 : _shapes.front()->getGroup();
}

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

// ---------------------------------------------------------------- node synchronisation

void PhysicsBody::setPosition(const Vec2& position) {
    if (!isFinite(position) || !isFinite(position + _positionOffset)) return;
    _positionInitDirty = false;
    _recordedPosition = position;
    cpBodySetPosition(_cpBody, toCp(position + _positionOffset));
    physics_detail::stopRunawayBody(_cpBody);
    // Static shapes are indexed once: a moved static body is indexed again.
    cpSpace* space = cpBodyGetSpace(_cpBody);
    if (space && !cpSpaceIsLocked(space) && cpBodyGetType(_cpBody) == CP_BODY_TYPE_STATIC)
        cpSpaceReindexShapesForBody(space, _cpBody);
}

void PhysicsBody::setRotation(float rotation) {
    const float degrees = _rotationOffset + rotation;
    if (!isFinite(degrees)) return;
    _recordedRotation = rotation;
    _recordedAngle = degrees * -0.017453292519943295;
    cpBodySetAngle(_cpBody, _recordedAngle);
    physics_detail::stopRunawayBody(_cpBody);
    cpSpace* space = cpBodyGetSpace(_cpBody);
    if (space && !cpSpaceIsLocked(space) && cpBodyGetType(_cpBody) == CP_BODY_TYPE_STATIC)
        cpSpaceReindexShapesForBody(space, _cpBody);
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) shape->setScale(scaleX, scaleY);
}

// The two readers below run for every node of a physics scene at every visit: the body's fields
// are read directly, as Chipmunk's own inline accessors would, rather than through its library.
Vec2 PhysicsBody::getPosition() const {
    if (!_positionInitDirty) {
        const cpVect p = _cpBody->p;
        _latestPosition =
            Vec2(static_cast<float>(p.x - _positionOffset.x), static_cast<float>(p.y - _positionOffset.y));
    } else if (_node) {
        Node* parent = _node->getParent();
        _latestPosition = parent ? parent->convertToWorldSpace(_node->getPosition()) : _node->getPosition();
    }
    return _latestPosition;
}

float PhysicsBody::getRotation() const {
    const double angle = _cpBody->a;
    if (angle != _recordedAngle) {
        _recordedAngle = angle;
        _recordedRotation = static_cast<float>(angle * -180.0 / M_PI - _rotationOffset);
    }
    return _recordedRotation;
}

bool PhysicsBody::readForNode(bool always, Vec2* position, float* rotation) {
    *rotation = getRotation();
    const Vec2 at = getPosition();
    *position = at;
    if (!always && at.x == _recordedPosition.x && at.y == _recordedPosition.y) return false;
    _recordedPosition = at;
    return true;
}

void PhysicsBody::setPositionOffset(const Vec2& position) {
    if (_positionOffset == position || !isFinite(position)) return;
    const Vec2 current = getPosition();
    _positionOffset = position;
    setPosition(current);
}

void PhysicsBody::setRotationOffset(float rotation) {
    if (!isFinite(rotation) || std::fabs(_rotationOffset - rotation) <= 0.5f) return;
    const float current = getRotation();
    _rotationOffset = rotation;
    setRotation(current);
}

}  // namespace bolt
