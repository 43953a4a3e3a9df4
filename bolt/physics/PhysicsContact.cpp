/*
 * Delivers Chipmunk collisions to listeners as custom events that share one event name. A contact
 * carries its two shapes and a stage code; onEvent switches on that code, asks the virtual hitTest
 * whether the pair concerns this listener, and runs the matching handler. Begin and pre-solve
 * handlers give back a result that is stored on the contact, while post-solve and separate
 * handlers only observe. Contact points are read from the Chipmunk arbiter just before a begin or
 * pre-solve handler runs, so the contact info must be set on the contact by then.
 */
#include "bolt/physics/PhysicsContact.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <new>

#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/detail/PhysicsHelper.h"

namespace bolt {

using physics_detail::isFinite;
using physics_detail::toCp;
using physics_detail::toVec2;

const char* const PhysicsContact::EVENT_NAME = "PhysicsContactEvent";

// ---------------------------------------------------------------- contact

PhysicsContact::PhysicsContact() : EventCustom(EVENT_NAME) {}

// Null when either shape is null or the allocation fails. Unlike the listeners' create methods,
// this does not autorelease, so the caller owns the reference.
PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b) {
    if (!a || !b) return nullptr;
    auto* contact = new (std::nothrow) PhysicsContact();
    if (!contact) return nullptr;
    contact->_shapeA = a;
    contact->_shapeB = b;
    return contact;
}

PhysicsContact::~PhysicsContact() = default;

// True only when a single reference is left, no Lua id is set and the script engine, if there is
// one, is not of kind 2. Any other holder could still read the contact after reuseFor has given it
// a new pair.
bool PhysicsContact::isUnshared() const {
    if (getReferenceCount() != 1 || _luaID != 0) return false;
    // An engine that hears of every object's end may hold a handle without marking the object.
    ScriptObjectObserver* engine = Ref::getScriptObjectObserver();
    return !engine || engine->getScriptKind() != 2;
}

// Clears what the previous pair left, including the stop flag and the result. The point slots keep
// their old contents, but with both data pointers null nothing refers to them, and the next
// collection starts again at slot 0. World, event code and contact info have to be set anew
// afterwards.
void PhysicsContact::reuseFor(PhysicsShape* a, PhysicsShape* b) {
    _world = nullptr;
    _shapeA = a;
    _shapeB = b;
    _eventCode = EventCode::NONE;
    _notificationEnable = true;
    _result = true;
    _contactInfo = nullptr;
    _contactData = nullptr;
    _preContactData = nullptr;
    _isStopped = false;
    _currentTarget = nullptr;
    _userPointer = nullptr;
}

void PhysicsContact::collectContactPoints() {
    if (!_contactInfo) return;
    // The slot of the points before last takes the new ones.
    _preContactData = _contactData;
    // The two slots alternate. The first call fills slot 0 and leaves the previous data null; the
    // second fills slot 1 with slot 0 as previous; the third overwrites slot 0 with slot 1 as
    // previous. A pointer to the data therefore holds its values for one further collection only.
    _contactData = _contactData == &_pointSlots[0] ? &_pointSlots[1] : &_pointSlots[0];
    *_contactData = PhysicsContactPoints();
    const int count = cpArbiterGetCount(_contactInfo);
    _contactData->count = count;
    // Copies at most MAX_POINTS points, whatever the arbiter reports. Surface points (10, 4) and
    // (10, 6), for example, give the contact point (10, 5).
    for (int i = 0; i < std::min(count, PhysicsContactPoints::MAX_POINTS); ++i) {
        // Chipmunk 7 reports a point on each surface; the contact point is the middle of the two.
        _contactData->points[i] =
            toVec2(cpvlerp(cpArbiterGetPointA(_contactInfo, i), cpArbiterGetPointB(_contactInfo, i), 0.5));
    }
    _contactData->normal = count > 0 ? toVec2(cpArbiterGetNormal(_contactInfo)) : Vec2::ZERO;
}

// ---------------------------------------------------------------- solve records

float PhysicsContactPreSolve::getRestitution() const {
    return static_cast<float>(cpArbiterGetRestitution(_contactInfo));
}

float PhysicsContactPreSolve::getFriction() const {
    return static_cast<float>(cpArbiterGetFriction(_contactInfo));
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const {
    return toVec2(cpArbiterGetSurfaceVelocity(_contactInfo));
}

// A value that isFinite rejects leaves the arbiter's own value in place, as in the other setters
// here. Chipmunk computes these values afresh for each step, so an override has to be repeated in
// every pre-solve call.
void PhysicsContactPreSolve::setRestitution(float restitution) {
    if (isFinite(restitution)) cpArbiterSetRestitution(_contactInfo, restitution);
}

void PhysicsContactPreSolve::setFriction(float friction) {
    if (isFinite(friction)) cpArbiterSetFriction(_contactInfo, friction);
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    if (isFinite(velocity)) cpArbiterSetSurfaceVelocity(_contactInfo, toCp(velocity));
}

// Lasts until the two shapes separate, not just for the current step.
void PhysicsContactPreSolve::ignore() {
    cpArbiterIgnore(_contactInfo);
}

float PhysicsContactPostSolve::getRestitution() const {
    return static_cast<float>(cpArbiterGetRestitution(_contactInfo));
}

float PhysicsContactPostSolve::getFriction() const {
    return static_cast<float>(cpArbiterGetFriction(_contactInfo));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const {
    return toVec2(cpArbiterGetSurfaceVelocity(_contactInfo));
}

// ---------------------------------------------------------------- listeners

namespace physics_contact_detail {

// Takes over a newly allocated listener, which may be null. On success the caller gets an
// autoreleased object and must retain it to keep it; when init fails the listener is deleted here
// and null is returned.
template <class T>
T* finish(T* listener) {
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

}  // namespace physics_contact_detail

EventListenerPhysicsContact::EventListenerPhysicsContact() = default;
EventListenerPhysicsContact::~EventListenerPhysicsContact() = default;

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return physics_contact_detail::finish(new (std::nothrow) EventListenerPhysicsContact());
}

bool EventListenerPhysicsContact::init() {
    // The callback captures a plain pointer to this listener, so it must not be called once the
    // listener is gone.
    return EventListenerCustom::init(PhysicsContact::EVENT_NAME,
                                     [this](EventCustom* event) { onEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable() {
    return beginHandler || preSolveHandler || postSolveHandler || separateHandler;
}

// Accepts every pair; the derived listeners override this to narrow the choice.
bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) {
    return true;
}

// Copies the handlers but not the filter, which each derived clone passes through its own create.
// Ignoring null lets clone return null when create fails.
void EventListenerPhysicsContact::copyHandlersTo(EventListenerPhysicsContact* other) const {
    if (!other) return;
    other->beginHandler = beginHandler;
    other->preSolveHandler = preSolveHandler;
    other->postSolveHandler = postSolveHandler;
    other->separateHandler = separateHandler;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    copyHandlersTo(copy);
    return copy;
}

void EventListenerPhysicsContact::onEvent(EventCustom* event) {
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact) return;
    // A handler may remove this listener (and drop its last reference) while it runs.
    retain();
    switch (contact->getEventCode()) {
        case PhysicsContact::EventCode::BEGIN:
            if (beginHandler && hitTest(contact->getShapeA(), contact->getShapeB())) {
                contact->collectContactPoints();
                // Runs a copy, because the handler may replace or clear beginHandler during the
                // call and would otherwise destroy the function being executed. The other stages
                // do the same.
                auto handler = beginHandler;
                contact->setResult(handler(*contact));
            } else {
                contact->setResult(true);
            }
            break;
        case PhysicsContact::EventCode::PRESOLVE:
            if (preSolveHandler && hitTest(contact->getShapeA(), contact->getShapeB())) {
                // Lives on the stack around the current arbiter, so a handler must not keep a
                // reference to it after returning.
                PhysicsContactPreSolve solve(contact->getContactInfo());
                contact->collectContactPoints();
                auto handler = preSolveHandler;
                contact->setResult(handler(*contact, solve));
            } else {
                contact->setResult(true);
            }
            break;
        case PhysicsContact::EventCode::POSTSOLVE:
            if (postSolveHandler && hitTest(contact->getShapeA(), contact->getShapeB())) {
                // No points are collected at this stage: the handler sees those of the last
                // collection, and the contact's result stays as it was.
                const PhysicsContactPostSolve solve(contact->getContactInfo());
                auto handler = postSolveHandler;
                handler(*contact, solve);
            }
            break;
        case PhysicsContact::EventCode::SEPARATE:
            if (separateHandler && hitTest(contact->getShapeA(), contact->getShapeB())) {
                auto handler = separateHandler;
                handler(*contact);
            }
            break;
        default:
            break;
    }
    // May delete this listener, so no member may be touched after it.
    release();
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithBodies();
    if (listener) {
        listener->_a = bodyA;
        listener->_b = bodyB;
    }
    return physics_contact_detail::finish(listener);
}

// Matches the two bodies in either order, since the contact's order need not be the one given to
// create. Both shapes must be non-null here, while the stored bodies are only compared by address.
bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    EventListenerPhysicsContactWithBodies* copy = create(_a, _b);
    copyHandlersTo(copy);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithShapes();
    if (listener) {
        listener->_a = shapeA;
        listener->_b = shapeB;
    }
    return physics_contact_detail::finish(listener);
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    EventListenerPhysicsContactWithShapes* copy = create(_a, _b);
    copyHandlersTo(copy);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithGroup();
    if (listener) listener->_group = group;
    return physics_contact_detail::finish(listener);
}

// One shape in the group is enough: with group 3, shapes of groups 3 and 0 match, and shapes of
// groups 0 and 5 do not.
bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    EventListenerPhysicsContactWithGroup* copy = create(_group);
    copyHandlersTo(copy);
    return copy;
}

}  // namespace bolt
