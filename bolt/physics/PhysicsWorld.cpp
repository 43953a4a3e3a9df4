#include "bolt/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsContact.h"
#include "bolt/physics/PhysicsDebugDraw.h"
#include "bolt/physics/PhysicsJoint.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/detail/PhysicsHelper.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"

namespace bolt {

using physics_detail::isFinite;
using physics_detail::toCp;
using physics_detail::toVec2;

const int PhysicsWorld::DEBUGDRAW_NONE = 0;
const int PhysicsWorld::DEBUGDRAW_SHAPE = 1;
const int PhysicsWorld::DEBUGDRAW_JOINT = 2;
const int PhysicsWorld::DEBUGDRAW_CONTACT = 4;
const int PhysicsWorld::DEBUGDRAW_ALL = 7;

namespace physics_world_detail {

// Shared by every world and every query: queries are never nested.
bool queryContinues = true;

template <class T>
bool eraseFirst(std::vector<T>& list, T value) {
    auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

template <class T>
void eraseAll(std::vector<T>& list, T value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

template <class T>
bool contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

const cpShapeFilter kAllShapes = CP_SHAPE_FILTER_ALL;

struct RayCastContext {
    PhysicsWorld* world;
    const PhysicsRayCastCallbackFunc* func;
    Vec2 point1;
    Vec2 point2;
    void* data;
};

struct ShapeQueryContext {
    PhysicsWorld* world;
    const PhysicsQueryRectCallbackFunc* func;
    void* data;
};

void rayCastHit(cpShape* cpshape, cpVect point, cpVect normal, cpFloat alpha, void* data) {
    (void)point;
    auto* context = static_cast<RayCastContext*>(data);
    if (!queryContinues) return;
    PhysicsShape* shape = PhysicsShape::fromChipmunkShape(cpshape);
    if (!shape) return;
    PhysicsRayCastInfo info;
    info.shape = shape;
    info.start = context->point1;
    info.end = context->point2;
    const double x = context->point1.x + (static_cast<double>(context->point2.x) - context->point1.x) * alpha;
    const double y = context->point1.y + (static_cast<double>(context->point2.y) - context->point1.y) * alpha;
    info.contact = Vec2(static_cast<float>(x), static_cast<float>(y));
    info.normal = toVec2(normal);
    info.fraction = static_cast<float>(alpha);
    info.data = nullptr;
    queryContinues = (*context->func)(*context->world, info, context->data);
}

void shapeFound(cpShape* cpshape, void* data) {
    auto* context = static_cast<ShapeQueryContext*>(data);
    if (!queryContinues) return;
    PhysicsShape* shape = PhysicsShape::fromChipmunkShape(cpshape);
    if (!shape) return;
    queryContinues = (*context->func)(*context->world, *shape, context->data);
}

void pointFound(cpShape* cpshape, cpVect, cpFloat, cpVect, void* data) {
    shapeFound(cpshape, data);
}

void collectShape(cpShape* cpshape, cpVect, cpFloat, cpVect, void* data) {
    PhysicsShape* shape = PhysicsShape::fromChipmunkShape(cpshape);
    if (shape) static_cast<Vector<PhysicsShape*>*>(data)->pushBack(shape);
}

}  // namespace physics_world_detail

using namespace physics_world_detail;

// Chipmunk's collision callbacks, turned into the world's contact handling.
//
// A contact that nobody is told of (no listening bitmasks, or a joint that keeps its bodies apart)
// is marked in the arbiter's user data itself, in the low bit of the contact's address: the
// pre-solve and post-solve callbacks, which run for every touching pair at every step, then answer
// without reaching into the contact, which would cost a cache miss per pair.
struct PhysicsWorldCallbacks {
    static constexpr std::uintptr_t kSilent = 1;

    static PhysicsContact* contactOf(cpDataPointer data) {
        return reinterpret_cast<PhysicsContact*>(reinterpret_cast<std::uintptr_t>(data) & ~kSilent);
    }
    static bool isSilent(cpDataPointer data) {
        return (reinterpret_cast<std::uintptr_t>(data) & kSilent) != 0;
    }

    static cpBool begin(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        auto* world = static_cast<PhysicsWorld*>(data);
        cpShape* a = nullptr;
        cpShape* b = nullptr;
        cpArbiterGetShapes(arbiter, &a, &b);
        PhysicsContact* contact =
            world->obtainContact(PhysicsShape::fromChipmunkShape(a), PhysicsShape::fromChipmunkShape(b));
        if (!contact) return cpFalse;  // a shape that is not ours: never collides
        cpArbiterSetUserData(arbiter, contact);
        contact->setContactInfo(arbiter);
        const bool collide = world->handleContactBegin(*contact);
        if (!contact->isNotificationEnabled()) {
            cpArbiterSetUserData(arbiter, reinterpret_cast<cpDataPointer>(reinterpret_cast<std::uintptr_t>(contact) | kSilent));
        }
        return collide ? cpTrue : cpFalse;
    }

    static cpBool preSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        cpDataPointer tagged = cpArbiterGetUserData(arbiter);
        if (isSilent(tagged) || !static_cast<PhysicsWorld*>(data)->wantsContactPhase(PhysicsContact::EventCode::PRESOLVE))
            return cpTrue;
        auto* contact = contactOf(tagged);
        if (!contact) return cpFalse;
        return static_cast<PhysicsWorld*>(data)->handleContactPreSolve(*contact) ? cpTrue : cpFalse;
    }

    static void postSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        cpDataPointer tagged = cpArbiterGetUserData(arbiter);
        if (isSilent(tagged) || !static_cast<PhysicsWorld*>(data)->wantsContactPhase(PhysicsContact::EventCode::POSTSOLVE))
            return;
        if (auto* contact = contactOf(tagged)) static_cast<PhysicsWorld*>(data)->handleContactPostSolve(*contact);
    }

    static void separate(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        auto* contact = contactOf(cpArbiterGetUserData(arbiter));
        if (!contact) return;
        cpArbiterSetUserData(arbiter, nullptr);
        auto* world = static_cast<PhysicsWorld*>(data);
        // Ended by a removal between steps: the listeners added since the last step hear of it too.
        if (!world->_stepping) world->refreshWantedContactPhases();
        world->handleContactSeparate(*contact);
        world->recycleContact(contact);
    }
};

// ---------------------------------------------------------------- creation

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::create(Scene* scene) {
    auto* world = new (std::nothrow) PhysicsWorld();
    if (world && world->init(scene)) return world;
    delete world;
    return nullptr;
}

bool PhysicsWorld::init(Scene* scene) {
    _space = cpSpaceNew();
    if (!_space) return false;
    _scene = scene;
    // A body, shape or joint that left a world while it stepped is still in its space: the world it
    // goes to next finds that world through the space.
    cpSpaceSetUserData(_space, this);
    cpSpaceSetGravity(_space, toCp(_gravity));
    // The space's own default handler takes the world's callbacks. Asking Chipmunk for it
    // (cpSpaceAddDefaultCollisionHandler) would also turn on its wildcard handlers, which costs two
    // more handler look-ups for every touching pair at every step; the world uses no collision
    // types, so it has nothing to gain from them.
    cpCollisionHandler* handler = &_space->defaultHandler;
    handler->beginFunc = PhysicsWorldCallbacks::begin;
    handler->preSolveFunc = PhysicsWorldCallbacks::preSolve;
    handler->postSolveFunc = PhysicsWorldCallbacks::postSolve;
    handler->separateFunc = PhysicsWorldCallbacks::separate;
    handler->userData = this;
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Scripts reach the world through its scene and hold it by address.
    forgetScriptHandles(this);
    // Contacts that end now (their shapes leave the space) are not told to a scene that is going.
    _destroying = true;
    // Joints asked to leave while the space was locked leave first, as they were asked: deleted,
    // or kept for their creator or for the world they were added to since. Every other joint goes
    // with this world.
    std::vector<PhysicsJoint*> leaving;
    leaving.swap(_pendingJointRemovals);
    for (PhysicsJoint* joint : leaving) removeJointFromSpace(joint);
    const std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) removeJoint(joint, true);
    // Joints still waiting for their first flush belong to their creator again.
    for (PhysicsJoint* joint : _pendingJointAdditions) joint->_pendingWorld = nullptr;
    _pendingJointAdditions.clear();
    removeAllBodies();
    flushPendingBodies();
    _pendingJointSyncs.clear();
    if (_space) cpSpaceFree(_space);
    _space = nullptr;
    for (PhysicsContact* contact : _spareContacts) contact->release();
    _spareContacts.clear();
    delete _debugDraw;
    _debugDraw = nullptr;
}

RefPtr<Scene> PhysicsWorld::holdScene() const {
    // Not once the scene is being destroyed (it destroys this world first).
    if (_destroying || !_scene || _scene->getReferenceCount() == 0) return nullptr;
    return RefPtr<Scene>(_scene);
}

PhysicsWorld* PhysicsWorld::ofSpace(cpSpace* space) {
    return space ? static_cast<PhysicsWorld*>(cpSpaceGetUserData(space)) : nullptr;
}

bool PhysicsWorld::isLocked() const {
    return _space && cpSpaceIsLocked(_space);
}

// ---------------------------------------------------------------- properties

void PhysicsWorld::setGravity(const Vec2& gravity) {
    if (!isFinite(gravity)) return;
    _gravity = gravity;
    cpSpaceSetGravity(_space, toCp(gravity));
}

void PhysicsWorld::setSpeed(float speed) {
    if (speed >= 0.0f && isFinite(speed)) _speed = speed;
}

void PhysicsWorld::setUpdateRate(int rate) {
    if (rate > 0) _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int steps) {
    if (steps <= 0) return;
    if (steps > MAX_SUBSTEPS) {
        BOLT_LOG_WARN("physics: %d sub-steps asked, %d taken", steps, MAX_SUBSTEPS);
        steps = MAX_SUBSTEPS;
    }
    _substeps = steps;
    if (steps > 1) _updateRate = 1;
}

void PhysicsWorld::setDebugDrawMask(int mask) {
    _debugDrawMask = mask;
    if (mask != 0 || !_debugDraw) return;
    // The node leaves here, where the scene is whole, as any node removed does (the drawing's
    // destructor only lets go of it). A handler may let go of the scene, which owns this world, or
    // set the mask again: the drawing is the world's no more, and goes before the scene may.
    const RefPtr<Scene> keep(_scene);
    const std::unique_ptr<PhysicsDebugDraw> drawing(std::exchange(_debugDraw, nullptr));
    if (Node* node = drawing->getDrawNode()) node->removeFromParent();
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->_world == this) return;
    if (body->_world) body->removeFromWorld();
    requestBodyAdd(body);
    _bodies.pushBack(body);
    body->_world = this;
    if (body->_isDamping) _dampedBodiesMayBeHere = true;
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->_world != this) return;
    // Its contacts end as it leaves the space, and their separate handlers may change this world,
    // add the body back or let go of the scene that owns the world: the body leaves the world's
    // lists before, and the scene and the body stay for the call.
    const RefPtr<Scene> keepScene = holdScene();
    const RefPtr<PhysicsBody> keep(body);
    forgetBody(body);
    requestBodyRemove(body);
}

void PhysicsWorld::forgetBody(PhysicsBody* body) {
    std::vector<PhysicsJoint*> joints = body->_joints;
    // Each joint of this world lets go of the body as it goes; a joint of no world stays with it
    // (and dies with it).
    for (PhysicsJoint* joint : joints) removeJoint(joint, true);
    body->_world = nullptr;
    _bodies.eraseObject(body);
}

void PhysicsWorld::removeBody(int tag) {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            removeBody(body);
            return;
        }
    }
}

void PhysicsWorld::removeAllBodies() {
    // The bodies there were at the start go, and a body that a separate handler adds meanwhile
    // stays, whichever it is: every body leaves the world's lists before the first leaves the space
    // (where the handlers run), so that adding one of them back is an addition the removals that
    // follow leave alone, as it is once they are done.
    const RefPtr<Scene> keepScene = holdScene();
    Vector<PhysicsBody*> bodies(_bodies);
    for (PhysicsBody* body : bodies) {
        if (body->_world == this) forgetBody(body);
    }
    for (PhysicsBody* body : bodies) {
        if (!body->_world) requestBodyRemove(body);
    }
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) return body;
    }
    return nullptr;
}

void PhysicsWorld::requestBodyAdd(PhysicsBody* body) {
    if (_pendingBodyRemovals.contains(body)) {
        _pendingBodyRemovals.eraseObject(body);
        return;
    }
    if (!_pendingBodyAdditions.contains(body)) _pendingBodyAdditions.pushBack(body);
}

void PhysicsWorld::requestBodyRemove(PhysicsBody* body) {
    if (_pendingBodyAdditions.contains(body)) {
        _pendingBodyAdditions.eraseObject(body);
        // Waiting to enter, it is not in the space: unless a separate handler added it back while
        // a removal of every body had not taken it out yet, and it is there still.
        if (!cpSpaceContainsBody(_space, body->_cpBody)) return;
    }
    if (!isLocked()) {
        removeBodyFromSpace(body);
    } else if (!_pendingBodyRemovals.contains(body)) {
        _pendingBodyRemovals.pushBack(body);
    }
}

void PhysicsWorld::addBodyToSpace(PhysicsBody* body) {
    if (!body->isEnabled()) return;
    // A body taken out of another world while that one stepped is still in its space, which
    // Chipmunk will not have it leave for this one (it stops the process): that world lets go of
    // it now, or, stepping still, the body waits for this world's next flush.
    if (cpSpace* previous = cpBodyGetSpace(body->_cpBody); previous && previous != _space) {
        PhysicsWorld* other = ofSpace(previous);
        if (!other || other->isLocked()) {
            if (!_pendingBodyAdditions.contains(body)) _pendingBodyAdditions.pushBack(body);
            return;
        }
        const RefPtr<PhysicsBody> keep(body);
        const RefPtr<Scene> keepOther = other->holdScene();
        other->_pendingBodyRemovals.eraseObject(body);
        other->removeBodyFromSpace(body);
    }
    // Chipmunk 7 only takes the shapes of a body that is in the space, static bodies included.
    if (!cpSpaceContainsBody(_space, body->_cpBody)) cpSpaceAddBody(_space, body->_cpBody);
    body->applyChipmunkMassAndType();
    for (PhysicsShape* shape : body->_shapes) addShapeToSpace(shape);
}

void PhysicsWorld::removeBodyFromSpace(PhysicsBody* body) {
    // The separate handlers of the shapes' contacts may change the body's shapes.
    const Vector<PhysicsShape*> shapes(body->_shapes);
    for (PhysicsShape* shape : shapes) removeShapeFromSpace(shape);
    if (!cpSpaceContainsBody(_space, body->_cpBody)) return;
    // A shape taken from the body while the space was locked is still on it in the space until the
    // flush moves it: it leaves first too. Chipmunk takes a body out while shapes on it stay in the
    // space, and their later removal then wakes a body of no space, which ends the process.
    std::vector<cpShape*> stray;
    cpBodyEachShape(
        body->_cpBody,
        [](cpBody*, cpShape* shape, void* data) { static_cast<std::vector<cpShape*>*>(data)->push_back(shape); },
        &stray);
    for (cpShape* shape : stray) {
        if (cpSpaceContainsShape(_space, shape)) cpSpaceRemoveShape(_space, shape);
    }
    if (cpSpaceContainsBody(_space, body->_cpBody)) cpSpaceRemoveBody(_space, body->_cpBody);
}

void PhysicsWorld::addShapeToSpace(PhysicsShape* shape) {
    if (!shape) return;
    if (isLocked()) {
        if (!_pendingShapeChanges.contains(shape)) _pendingShapeChanges.pushBack(shape);
        return;
    }
    PhysicsBody* body = shape->_body;
    if (!body || body->_world != this || !cpSpaceContainsBody(_space, body->_cpBody)) return;
    // A shape taken from a body of another world while that one stepped is still in its space: as
    // for a body (addBodyToSpace), that world lets go of it now, or the shape waits.
    bool moved = false;
    for (cpShape* cpshape : shape->_cpShapes) {
        cpSpace* previous = cpShapeGetSpace(cpshape);
        if (!previous || previous == _space) continue;
        PhysicsWorld* other = ofSpace(previous);
        if (!other || other->isLocked()) {
            if (!_pendingShapeChanges.contains(shape)) _pendingShapeChanges.pushBack(shape);
            return;
        }
        const RefPtr<Scene> keepOther = other->holdScene();
        cpSpaceRemoveShape(previous, cpshape);
        moved = true;
    }
    if (moved) shape->attachChipmunkShapes();
    for (cpShape* cpshape : shape->_cpShapes) {
        if (!cpSpaceContainsShape(_space, cpshape)) cpSpaceAddShape(_space, cpshape);
    }
}

void PhysicsWorld::removeShapeFromSpace(PhysicsShape* shape) {
    if (!shape) return;
    if (isLocked()) {
        if (!_pendingShapeChanges.contains(shape)) _pendingShapeChanges.pushBack(shape);
        return;
    }
    // The separate handlers of its contacts run as it leaves (see removeBody).
    const RefPtr<Scene> keepScene = holdScene();
    const RefPtr<PhysicsShape> keep(shape);
    for (cpShape* cpshape : shape->_cpShapes) {
        if (cpSpaceContainsShape(_space, cpshape)) cpSpaceRemoveShape(_space, cpshape);
    }
    shape->attachChipmunkShapes();
}

void PhysicsWorld::syncShape(PhysicsShape* shape) {
    PhysicsBody* body = shape->_body;
    const bool wanted = body && body->_world == this && cpSpaceContainsBody(_space, body->_cpBody);
    for (cpShape* cpshape : shape->_cpShapes) {
        const bool misplaced = !wanted || cpShapeGetBody(cpshape) != body->_cpBody;
        if (misplaced && cpSpaceContainsShape(_space, cpshape)) cpSpaceRemoveShape(_space, cpshape);
    }
    shape->attachChipmunkShapes();
    if (wanted) addShapeToSpace(shape);
}

void PhysicsWorld::requestBodyDynamicChange(PhysicsBody* body) {
    if (body && !_pendingBodyChanges.contains(body)) _pendingBodyChanges.pushBack(body);
}

void PhysicsWorld::flushPendingBodies() {
    if (isLocked()) return;
    if (!_pendingBodyAdditions.empty()) {
        Vector<PhysicsBody*> additions;
        std::swap(additions, _pendingBodyAdditions);
        for (PhysicsBody* body : additions) addBodyToSpace(body);
    }
    if (!_pendingBodyRemovals.empty()) {
        Vector<PhysicsBody*> removals;
        std::swap(removals, _pendingBodyRemovals);
        for (PhysicsBody* body : removals) removeBodyFromSpace(body);
    }
    flushPendingBodyChanges();
}

void PhysicsWorld::flushPendingBodyChanges() {
    if (!_pendingShapeChanges.empty()) {
        Vector<PhysicsShape*> shapes;
        std::swap(shapes, _pendingShapeChanges);
        for (PhysicsShape* shape : shapes) syncShape(shape);
    }
    if (!_pendingBodyChanges.empty()) {
        Vector<PhysicsBody*> bodies;
        std::swap(bodies, _pendingBodyChanges);
        for (PhysicsBody* body : bodies) body->applyPendingChanges();
    }
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    // One deleted while a call runs on it has left everything and waits for the call to end.
    if (!joint || joint->_destroyed) return;
    const bool bodyGone = !joint->getBodyA() || !joint->getBodyB();
    if (bodyGone) BOLT_LOG_WARN("physics: a joint whose body is gone cannot be made: the world deletes it");
    if (bodyGone && joint->_world == this) {
        // Still leaving this world (removed while it stepped, and its body gone since, when a query
        // flushed the bodies): added again it would stay in the world without that body. It goes.
        removeJoint(joint, true);
        return;
    }
    if (joint->_world && joint->_world != this) joint->removeFormWorld();
    if (joint->_pendingWorld && joint->_pendingWorld != this) joint->_pendingWorld->forgetJoint(joint);
    // A joint taken out of a world left its bodies' joint lists: back in them, it goes with either
    // body as any joint of the world does.
    joint->attachToBodies();
    if (eraseFirst(_pendingJointRemovals, joint)) return;
    if (joint->_world == this) return;  // already in
    if (!contains(_pendingJointAdditions, joint)) {
        _pendingJointAdditions.push_back(joint);
        joint->_pendingWorld = this;
    }
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (!joint) return;
    const bool pendingHere = joint->_pendingWorld == this;
    if (joint->_world != this && !pendingHere) {
        // Another world's joint (or none): its constraints are not in this space.
        if (destroy || !joint->_world) return;
        joint->_world->removeJoint(joint, destroy);
        return;
    }
    if (pendingHere) {
        // Never reached this space: nothing of Chipmunk to undo here.
        eraseAll(_pendingJointAdditions, joint);
        joint->_pendingWorld = nullptr;
        if (PhysicsWorld* leaving = joint->_world) {
            // Still on its way out of the world it was in, which stepped when it was taken out:
            // its constraints are in that space, and that world takes them out (and deletes the
            // joint when asked to) once it can.
            leaving->removeJoint(joint, destroy);
            return;
        }
        joint->_destroyMark = destroy;
        joint->detachFromBodies();
        if (destroy) PhysicsJoint::destroy(joint);
        return;
    }
    joint->_destroyMark = destroy;
    // The bodies let go of the joint at once, so that a body freed before the next flush is not
    // reached through it. But one kept that waits to enter another world (added there while this
    // one was locked) is on its bodies' lists for that world.
    const bool keptForAnother = !destroy && joint->_pendingWorld && joint->_pendingWorld != this;
    if (!keptForAnother) joint->detachFromBodies();
    if (!isLocked()) {
        removeJointFromSpace(joint);
    } else if (!contains(_pendingJointRemovals, joint)) {
        _pendingJointRemovals.push_back(joint);
    }
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) removeJoint(joint, destroy);
    // Those added and still waiting for the world's next update go too, as removeJoint takes each
    // of them: otherwise they would enter the world after it was emptied. Read after the first
    // loop, which may have deleted some of them.
    joints = _pendingJointAdditions;
    for (PhysicsJoint* joint : joints) removeJoint(joint, destroy);
}

void PhysicsWorld::removeJointFromSpace(PhysicsJoint* joint) {
    for (cpConstraint* constraint : joint->_constraints) {
        if (cpSpaceContainsConstraint(_space, constraint)) cpSpaceRemoveConstraint(_space, constraint);
    }
    // Out of every list of this world before it may be deleted: a removal asked while the space
    // was locked still names it (the world's end, or a later removal when unlocked, comes here
    // first).
    eraseAll(_joints, joint);
    eraseAll(_pendingJointRemovals, joint);
    eraseAll(_pendingJointSyncs, joint);
    joint->_world = nullptr;
    joint->_enabled = false;
    // removeJoint took it out of its bodies' lists already: one added to another world since is
    // in them again.
    if (joint->_destroyMark) PhysicsJoint::destroy(joint);
}

void PhysicsWorld::forgetJoint(PhysicsJoint* joint) {
    eraseAll(_pendingJointAdditions, joint);
    eraseAll(_pendingJointRemovals, joint);
    eraseAll(_pendingJointSyncs, joint);
    eraseAll(_joints, joint);
    if (joint->_pendingWorld == this) joint->_pendingWorld = nullptr;
    if (joint->_world == this) {
        for (cpConstraint* constraint : joint->_constraints) {
            if (cpSpaceContainsConstraint(_space, constraint) && !isLocked())
                cpSpaceRemoveConstraint(_space, constraint);
        }
        joint->_world = nullptr;
    }
}

void PhysicsWorld::syncJointConstraints(PhysicsJoint* joint) {
    if (!joint || joint->_world != this) return;
    if (isLocked()) {
        if (!contains(_pendingJointSyncs, joint)) _pendingJointSyncs.push_back(joint);
        return;
    }
    for (cpConstraint* constraint : joint->_constraints) {
        const bool wanted = joint->_enabled && joint->canBeSolved(constraint);
        const bool in = cpSpaceContainsConstraint(_space, constraint);
        // One still in the space of a world it is leaving waits for that world to take it out.
        if (wanted && !in && !cpConstraintGetSpace(constraint)) cpSpaceAddConstraint(_space, constraint);
        if (!wanted && in) cpSpaceRemoveConstraint(_space, constraint);
    }
}

void PhysicsWorld::flushPendingJoints() {
    if (isLocked()) return;
    if (!_pendingJointRemovals.empty()) {
        std::vector<PhysicsJoint*> removals;
        removals.swap(_pendingJointRemovals);
        for (PhysicsJoint* joint : removals) removeJointFromSpace(joint);
    }
    if (!_pendingJointAdditions.empty()) {
        std::vector<PhysicsJoint*> additions;
        additions.swap(_pendingJointAdditions);
        for (PhysicsJoint* joint : additions) {
            if (PhysicsWorld* leaving = joint->_world; leaving && leaving != this) {
                // Added here while the world it was in stepped: that world takes it out first,
                // or, stepping still, the joint waits for this world's next flush.
                if (leaving->isLocked()) {
                    _pendingJointAdditions.push_back(joint);
                    continue;
                }
                const bool deleting = joint->_destroyMark;
                leaving->removeJointFromSpace(joint);
                if (deleting) continue;  // deleted there since (and so forgotten here)
            }
            joint->_pendingWorld = nullptr;
            joint->_world = this;
            joint->_enabled = true;
            if (joint->initJoint()) {
                if (!contains(_joints, joint)) _joints.push_back(joint);
            } else {
                joint->_world = nullptr;
                PhysicsJoint::destroy(joint);
            }
        }
    }
    if (!_pendingJointSyncs.empty()) {
        std::vector<PhysicsJoint*> syncs;
        syncs.swap(_pendingJointSyncs);
        for (PhysicsJoint* joint : syncs) syncJointConstraints(joint);
    }
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::pushSceneTransforms() {
    if (_scene) _scene->pushTransformToPhysicsBody(_scene->getNodeToParentTransform(), 0, 1.0f, 1.0f);
}

namespace physics_detail {

// Past this a body is running away (a joint or force far too stiff for the step feeds on itself):
// a few more steps would reach infinity, on which Chipmunk stops the process, and its node's float
// coordinates would already be infinite.
constexpr double kRunawayLimit = 1e30;

// False for NaN too. Every moving body passes here after each step: no branch per value.
inline bool sane(double value) {
    return std::fabs(value) <= kRunawayLimit;
}
// The bitwise and below is meant: both sides are always evaluated, so the compiler emits no branch.
inline bool sane(cpVect v) {
    return static_cast<int>(sane(v.x)) & static_cast<int>(sane(v.y));
}

// Read straight from the body, as Chipmunk's own inline accessors would: this runs for every
// moving body at every step, and six calls into the library per body showed in the step's profile.
inline bool saneBody(const cpBody* body) {
    return static_cast<int>(sane(body->p)) & static_cast<int>(sane(body->v)) & static_cast<int>(sane(body->f)) &
           static_cast<int>(sane(body->a)) & static_cast<int>(sane(body->w)) & static_cast<int>(sane(body->t));
}

void stopRunawayBody(cpBody* body) {
    if (!body || saneBody(body)) return;
    // A runaway body is stopped again at every step until what drives it goes: a few lines tell.
    static int told = 0;
    if (told < 5) {
        ++told;
        BOLT_LOG_WARN("physics: a body left the range the world can step and is stopped");
    }
    // Every Chipmunk setter checks the whole body and stops the process on any value out of range:
    // the fields are put right directly first, then set again through Chipmunk, which updates the
    // body's transform and wakes it.
    body->v = cpvzero;
    body->w = 0;
    body->f = cpvzero;
    body->t = 0;
    if (!sane(body->p)) body->p = cpvzero;
    if (!sane(body->a)) body->a = 0;
    cpBodySetPosition(body, body->p);
    cpBodySetAngle(body, body->a);
    // A static body's shapes are indexed where it was.
    cpSpace* space = cpBodyGetSpace(body);
    if (space && !cpSpaceIsLocked(space) && cpBodyGetType(body) == CP_BODY_TYPE_STATIC)
        cpSpaceReindexShapesForBody(space, body);
}

// A static body goes wrong in a step only with a moving body that goes wrong against it in the same
// step: an impulse out of range between them times the static body's zero inverse mass makes its
// velocity NaN, which its joints would hand on to the bodies they join at every step. It is reached
// through that body's contacts and joints, so that a level's thousands of static bodies are not
// looked at in every step.
void stopStaticBodiesReachedFrom(cpBody* body) {
    std::vector<cpBody*> statics;
    auto reach = [&statics](cpBody* other) {
        if (cpBodyGetType(other) == CP_BODY_TYPE_STATIC) statics.push_back(other);
    };
    eachBodyReached(body, reach);
    for (cpBody* other : statics) stopRunawayBody(other);
}

}  // namespace physics_detail

void PhysicsWorld::stepSpace(float dt) {
    // Nothing needs looking at before the step: every body was sane after the last one, and each
    // setter that writes a body's place, motion or forces stops the body at once when what it
    // wrote is out of range. After the step, so that no node takes coordinates beyond what it can
    // hold: only the bodies Chipmunk solved can have changed, and those are its awake bodies (a
    // sleeping body does not move; one woken during the step has joined them when the step
    // returns) and the static bodies that one of them reaches (stopStaticBodiesReachedFrom).
    refreshWantedContactPhases();
    _stepping = true;
    cpSpaceStep(_space, dt);
    _stepping = false;
    const cpArray* moving = _space->dynamicBodies;
    for (int i = 0; i < moving->num; ++i) {
        auto* body = static_cast<cpBody*>(moving->arr[i]);
        if (physics_detail::saneBody(body)) continue;
        physics_detail::stopRunawayBody(body);
        physics_detail::stopStaticBodiesReachedFrom(body);
    }
    if (_dampedBodiesMayBeHere) {
        bool damped = false;
        for (PhysicsBody* body : _bodies) {
            if (!body->_isDamping) continue;
            damped = true;
            body->applyDamping(dt);
        }
        _dampedBodiesMayBeHere = damped;
    }
}

void PhysicsWorld::update(float delta, bool userCall) {
    // Stepping from inside a step (a contact listener) is refused: Chipmunk cannot.
    if (!(delta >= FLT_EPSILON) || !isFinite(delta) || isLocked()) return;
    // A contact listener may let go of the scene, which owns this world: it lives to the step's end.
    const RefPtr<Scene> keep(_scene);

    // Joints leave before bodies do: a joint that goes with its body must not outlive it.
    if (!_pendingJointRemovals.empty()) flushPendingJoints();
    if (_bodyTransformsDirty || !_pendingBodyAdditions.empty()) {
        pushSceneTransforms();
        flushPendingBodies();
        _bodyTransformsDirty = false;
    } else {
        flushPendingBodies();
    }
    if (!_pendingJointAdditions.empty() || !_pendingJointSyncs.empty()) flushPendingJoints();
    // A body may have stopped moving (or left the space) since: Chipmunk cannot solve a joint
    // between bodies that do not move, so such joints sit out until one moves again.
    for (PhysicsJoint* joint : _joints) syncJointConstraints(joint);

    if (userCall) {
        stepSpace(delta);
    } else {
        _updateTime += delta;
        if (++_updateRateCount >= _updateRate) {
            if (_substeps >= 1) {
                const float dt = _updateTime * _speed / _substeps;
                for (int i = 0; i < _substeps; ++i) stepSpace(dt);
            }
            _updateRateCount = 0;
            _updateTime = 0.0f;
        }
    }

    if (_debugDrawMask != DEBUGDRAW_NONE) drawDebug();
}

void PhysicsWorld::step(float delta) {
    if (_autoStep) return;
    update(delta, true);
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& point1, const Vec2& point2,
                           void* data) {
    if (!func || !isFinite(point1) || !isFinite(point2) || isLocked()) return;
    // The callback may let go of the scene, which owns this world: it lives to the query's end.
    const RefPtr<Scene> keep(_scene);
    if (!_pendingBodyAdditions.empty() || !_pendingBodyRemovals.empty()) {
        pushSceneTransforms();
        flushPendingBodies();
    }
    RayCastContext context{this, &func, point1, point2, data};
    queryContinues = true;
    cpSpaceSegmentQuery(_space, toCp(point1), toCp(point2), 0.0, kAllShapes, rayCastHit, &context);
}

void PhysicsWorld::queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data) {
    if (!func || !isFinite(rect.origin) || !isFinite(rect.size.width) || !isFinite(rect.size.height) ||
        isLocked())
        return;
    // As in rayCast.
    const RefPtr<Scene> keep(_scene);
    if (!_pendingBodyAdditions.empty() || !_pendingBodyRemovals.empty()) {
        pushSceneTransforms();
        flushPendingBodies();
    }
    ShapeQueryContext context{this, &func, data};
    queryContinues = true;
    const cpBB box = cpBBNew(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width,
                             rect.origin.y + rect.size.height);
    cpSpaceBBQuery(_space, box, kAllShapes, shapeFound, &context);
}

void PhysicsWorld::queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data) {
    if (!func || !isFinite(point) || isLocked()) return;
    // As in rayCast.
    const RefPtr<Scene> keep(_scene);
    if (!_pendingBodyAdditions.empty() || !_pendingBodyRemovals.empty()) {
        pushSceneTransforms();
        flushPendingBodies();
    }
    ShapeQueryContext context{this, &func, data};
    queryContinues = true;
    cpSpacePointQuery(_space, toCp(point), 0.0, kAllShapes, pointFound, &context);
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    Vector<PhysicsShape*> shapes;
    if (!isFinite(point) || isLocked()) return shapes;
    cpSpacePointQuery(_space, toCp(point), 0.0, kAllShapes, collectShape, &shapes);
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
    if (!isFinite(point) || isLocked()) return nullptr;
    cpShape* shape = cpSpacePointQueryNearest(_space, toCp(point), 0.0, kAllShapes, nullptr);
    return shape ? PhysicsShape::fromChipmunkShape(shape) : nullptr;
}

// ---------------------------------------------------------------- contacts

PhysicsContact* PhysicsWorld::obtainContact(PhysicsShape* a, PhysicsShape* b) {
    if (!a || !b) return nullptr;
    if (_spareContacts.empty()) return PhysicsContact::construct(a, b);
    PhysicsContact* contact = _spareContacts.back();
    _spareContacts.pop_back();
    contact->reuseFor(a, b);
    return contact;
}

void PhysicsWorld::recycleContact(PhysicsContact* contact) {
    // A contact that a listener retained or a script holds stays as it was: it is theirs now.
    if (!_destroying && contact->isUnshared() && _spareContacts.size() < kMaxSpareContacts) {
        _spareContacts.push_back(contact);
        return;
    }
    contact->release();
}

void PhysicsWorld::refreshWantedContactPhases() {
    _wantedContactPhases = 0;
    if (!_scene) return;
    EventDispatcher* dispatcher = _scene->getEventDispatcher();
    if (!dispatcher) return;
    // Made once: the name is longer than a string keeps inline, and this runs after every begin
    // and separate event.
    static const EventListener::ListenerID contactListenerId(PhysicsContact::EVENT_NAME);
    dispatcher->visitListeners(contactListenerId, [this](EventListener* listener) {
        auto* contactListener = dynamic_cast<EventListenerPhysicsContact*>(listener);
        if (!contactListener) {
            // Any other listener of the event hears every phase.
            _wantedContactPhases = ~0u;
            return;
        }
        if (contactListener->beginHandler) _wantedContactPhases |= phaseBit(PhysicsContact::EventCode::BEGIN);
        if (contactListener->preSolveHandler) _wantedContactPhases |= phaseBit(PhysicsContact::EventCode::PRESOLVE);
        if (contactListener->postSolveHandler) _wantedContactPhases |= phaseBit(PhysicsContact::EventCode::POSTSOLVE);
        if (contactListener->separateHandler) _wantedContactPhases |= phaseBit(PhysicsContact::EventCode::SEPARATE);
    });
}

void PhysicsWorld::dispatchContact(PhysicsContact& contact, PhysicsContact::EventCode code) {
    if (_destroying || !_scene) return;
    // The pre-solve and post-solve phases come for every touching pair at every step: nobody
    // listening for one, it is not sent. The listeners are looked at again before each step and
    // after each begin and separate event, whose handlers may add or change listeners.
    if (!wantsContactPhase(code)) return;
    EventDispatcher* dispatcher = _scene->getEventDispatcher();
    if (!dispatcher) return;
    contact.setEventCode(code);
    contact.setWorld(this);
    // One event carries the contact through all its phases: a listener that stopped one phase
    // has not stopped the next.
    contact._isStopped = false;
    dispatcher->dispatchEvent(&contact);
    if (code == PhysicsContact::EventCode::BEGIN || code == PhysicsContact::EventCode::SEPARATE)
        refreshWantedContactPhases();
}

bool PhysicsWorld::handleContactBegin(PhysicsContact& contact) {
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();

    if (bodyA) {
        std::vector<PhysicsJoint*> joints = bodyA->_joints;
        for (PhysicsJoint* joint : joints) {
            if (joint->_world != this || !joint->isEnabled() || joint->isCollisionEnabled()) continue;
            PhysicsBody* other = joint->getBodyA() != bodyA ? joint->getBodyA() : joint->getBodyB();
            if (other == bodyB) {
                contact.setNotificationEnable(false);
                return false;
            }
        }
    }

    const bool notify = (shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) != 0 &&
                        (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) != 0;
    contact.setNotificationEnable(notify);

    bool collide;
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
        collide = shapeA->getGroup() > 0;
    } else {
        collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
                  (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;
    }

    if (notify) dispatchContact(contact, PhysicsContact::EventCode::BEGIN);
    const bool result = contact.resetResult();
    return collide && result;
}

bool PhysicsWorld::handleContactPreSolve(PhysicsContact& contact) {
    if (!contact.isNotificationEnabled()) return true;
    dispatchContact(contact, PhysicsContact::EventCode::PRESOLVE);
    return contact.resetResult();
}

void PhysicsWorld::handleContactPostSolve(PhysicsContact& contact) {
    if (!contact.isNotificationEnabled()) return;
    dispatchContact(contact, PhysicsContact::EventCode::POSTSOLVE);
}

void PhysicsWorld::handleContactSeparate(PhysicsContact& contact) {
    if (!contact.isNotificationEnabled()) return;
    dispatchContact(contact, PhysicsContact::EventCode::SEPARATE);
}

// ---------------------------------------------------------------- debug drawing

void PhysicsWorld::drawDebug() {
    if (!_debugDraw) {
        _debugDraw = new (std::nothrow) PhysicsDebugDraw(*this);
        if (!_debugDraw) return;
    }
    if (_bodies.empty() || !_debugDraw->begin()) return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            if (!body->isEnabled()) continue;
            for (PhysicsShape* shape : body->getShapes()) _debugDraw->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints) {
            if (joint->isEnabled()) _debugDraw->drawJoint(*joint);
        }
    }
    _debugDraw->end();
}

}  // namespace bolt
