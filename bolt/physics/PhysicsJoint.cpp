#include "bolt/physics/PhysicsJoint.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/foundation/Ref.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/physics/detail/PhysicsHelper.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

using physics_detail::isFinite;
using physics_detail::toCp;
using physics_detail::toVec2;

namespace physics_joint_detail {

// (1 - 0.15)^60 in single precision: the share of a joint's error left after a second at 60 Hz.
const float kErrorBias = std::pow(1.0f - 0.15f, 60.0f);

// A joint needs two bodies, and two different ones (Chipmunk cannot solve a body against itself).
// And its call hold: without one, a call running on the joint could not keep it.
template <class T>
T* allocate(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b || a == b) return nullptr;
    T* joint = new (std::nothrow) T();
    if (joint && !joint->getCallHold()) {
        delete joint;
        return nullptr;
    }
    return joint;
}

bool finite(float a) {
    return isFinite(a);
}
bool finite(const Vec2& a) {
    return isFinite(a);
}
// A spring's damping below zero feeds energy in: Chipmunk's damping factor grows exponentially
// with it and overflows to infinity within one step, on which Chipmunk stops the process.
bool damping(float a) {
    return isFinite(a) && a >= 0.0f;
}

// Parameter accessors read Chipmunk once the constraint exists, and otherwise the value it will be
// made with; a setter keeps both (Chipmunk's setters wake the two bodies).
template <class Value, class ChipmunkValue>
Value readBack(cpConstraint* constraint, ChipmunkValue (*get)(const cpConstraint*), const Value& stored);

template <>
float readBack<float, cpFloat>(cpConstraint* constraint, cpFloat (*get)(const cpConstraint*),
                               const float& stored) {
    return constraint ? static_cast<float>(get(constraint)) : stored;
}

template <>
Vec2 readBack<Vec2, cpVect>(cpConstraint* constraint, cpVect (*get)(const cpConstraint*),
                            const Vec2& stored) {
    return constraint ? toVec2(get(constraint)) : stored;
}

template <class Value>
void writeThrough(cpConstraint* constraint, void (*set)(cpConstraint*, cpFloat), Value& stored, float value) {
    if (!finite(value)) return;
    stored = value;
    if (constraint) set(constraint, value);
}

inline void writeThrough(cpConstraint* constraint, void (*set)(cpConstraint*, cpVect), Vec2& stored,
                         const Vec2& value) {
    if (!finite(value)) return;
    stored = value;
    if (constraint) set(constraint, toCp(value));
}

// Between a body's two joint lists.
void moveJoint(PhysicsJoint* joint, std::vector<PhysicsJoint*>& from, std::vector<PhysicsJoint*>& to) {
    from.erase(std::remove(from.begin(), from.end(), joint), from.end());
    if (std::find(to.begin(), to.end(), joint) == to.end()) to.push_back(joint);
}

}  // namespace physics_joint_detail

using namespace physics_joint_detail;

// ---------------------------------------------------------------- base

// Counted, so that a call holds it as it holds any counted owner of the joint: one reference is
// the joint's own, each other one a call's. A joint deleted while calls hold it is handed over to
// it and goes with the last of them.
class PhysicsJoint::CallHold : public Ref {
public:
    ~CallHold() override { delete _handedOver; }
    PhysicsJoint* _handedOver = nullptr;
};

PhysicsJoint::PhysicsJoint() : _maxForce(PHYSICS_INFINITY), _callHold(new (std::nothrow) CallHold()) {}

PhysicsJoint::~PhysicsJoint() {
    // Scripts hold joints by address: their handles die with the joint.
    forgetScriptHandles(this);
    // Whatever still refers to the joint lets go of it first: its world's lists and the space, and
    // its bodies' lists.
    leaveEverything();
    // Handed over, the joint is deleted by its hold as that goes.
    if (_callHold && !_destroyed) _callHold->release();
}

Ref* PhysicsJoint::getCallHold() const {
    return _callHold;
}

void PhysicsJoint::destroy(PhysicsJoint* joint) {
    if (!joint || joint->_destroyed) return;
    CallHold* hold = joint->_callHold;
    if (!hold || hold->getReferenceCount() <= 1) {
        delete joint;
        return;
    }
    // A call is running on it: nothing refers to it any more, and what the call does next reaches
    // no world and no Chipmunk body (a body deleting its joints is about to free its own).
    joint->_destroyed = true;
    joint->leaveEverything();
    joint->_enabled = false;
    hold->_handedOver = joint;
    hold->release();
}

void PhysicsJoint::leaveEverything() {
    if (_world) _world->forgetJoint(this);
    if (_pendingWorld) _pendingWorld->forgetJoint(this);
    forgetBodies();
    dropConstraints();
}

void PhysicsJoint::dropConstraints() {
    for (cpConstraint* constraint : _constraints) {
        if (cpSpace* space = cpConstraintGetSpace(constraint)) {
            if (!cpSpaceIsLocked(space)) cpSpaceRemoveConstraint(space, constraint);
        }
        cpConstraintFree(constraint);
    }
    _constraints.clear();
    // Made again (they never are without both bodies), they would take the joint's settings.
    _initDirty = true;
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
    _bodyA = a;
    _bodyB = b;
    a->_joints.push_back(this);
    b->_joints.push_back(this);
    return true;
}

void PhysicsJoint::detachFromBodies() {
    for (PhysicsBody* body : {getBodyA(), getBodyB()}) {
        if (body) moveJoint(this, body->_joints, body->_removedJoints);
    }
}

void PhysicsJoint::attachToBodies() {
    for (PhysicsBody* body : {getBodyA(), getBodyB()}) {
        if (body) moveJoint(this, body->_removedJoints, body->_joints);
    }
}

void PhysicsJoint::forgetBodies() {
    for (PhysicsBody* body : {getBodyA(), getBodyB()}) {
        if (!body) continue;
        for (auto* list : {&body->_joints, &body->_removedJoints})
            list->erase(std::remove(list->begin(), list->end(), this), list->end());
    }
}

void PhysicsJoint::setEnable(bool enable) {
    if (enable == _enabled) return;
    _enabled = enable;
    if (_world) _world->syncJointConstraints(this);
}

void PhysicsJoint::removeFormWorld() {
    if (_world)
        _world->removeJoint(this, false);
    else if (_pendingWorld)
        _pendingWorld->removeJoint(this, false);
}

void PhysicsJoint::setMaxForce(float force) {
    if (force != force) return;
    _maxForce = force;
    for (cpConstraint* constraint : _constraints) cpConstraintSetMaxForce(constraint, force);
}

bool PhysicsJoint::addConstraint(cpConstraint* constraint) {
    if (!constraint) return false;
    _constraints.push_back(constraint);
    return true;
}

bool PhysicsJoint::createConstraints() {
    // Called again (scripts may), it makes nothing twice; nothing without both bodies.
    if (!_constraints.empty()) return true;
    return getBodyA() && getBodyB() && makeConstraints();
}

bool PhysicsJoint::initJoint() {
    if (_initDirty) {
        if (!createConstraints()) return false;
        for (cpConstraint* constraint : _constraints) {
            cpConstraintSetMaxForce(constraint, _maxForce);
            cpConstraintSetErrorBias(constraint, kErrorBias);
        }
        _initDirty = false;
    }
    // Made now or earlier (a joint added again keeps its constraints): the world puts them in the
    // space when they can be solved.
    if (_world) _world->syncJointConstraints(this);
    return true;
}

Vec2 PhysicsJoint::worldPoint(PhysicsBody* body, const Vec2& local) {
    if (!body) return local;
    return body->getPosition() + toVec2(cpvrotate(toCp(local), cpBodyGetRotation(body->getCPBody())));
}

namespace {

double inverseOf(cpBody* body, cpFloat value) {
    return cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC && value < INFINITY ? 1.0 / value : 0.0;
}

// For a pivot or a groove, Chipmunk inverts a two-by-two matrix of the bodies' inverse masses and of
// their inverse moments times the squared reach of the joint's point from each body's centre, and
// stops the process when the determinant comes out as zero. It cannot while a body moves, but in
// doubles it does once the reach terms outweigh the masses by about 2^53 (a joint made between two
// bodies a great way apart). The bound below leaves a margin of about a hundred.
bool withinReach(cpBody* a, cpBody* b, double reachA2, double reachB2) {
    const double masses = inverseOf(a, cpBodyGetMass(a)) + inverseOf(b, cpBodyGetMass(b));
    const double terms =
        masses + inverseOf(a, cpBodyGetMoment(a)) * reachA2 + inverseOf(b, cpBodyGetMoment(b)) * reachB2;
    return terms <= masses * 1e13;
}

double squaredReach(cpVect point, cpBody* body) {
    return cpvlengthsq(cpvsub(point, cpBodyGetCenterOfGravity(body)));
}

}  // namespace

bool PhysicsJoint::canBeSolved(const cpConstraint* constraint) const {
    PhysicsBody* bodyA = getBodyA();
    PhysicsBody* bodyB = getBodyB();
    if (!_world || !bodyA || !bodyB) return false;
    cpBody* a = bodyA->getCPBody();
    cpBody* b = bodyB->getCPBody();
    cpSpace* space = _world->getSpace();
    if (cpBodyGetSpace(a) != space || cpBodyGetSpace(b) != space) return false;
    const bool rotary = cpConstraintIsDampedRotarySpring(constraint) || cpConstraintIsGearJoint(constraint) ||
                        cpConstraintIsRotaryLimitJoint(constraint) ||
                        cpConstraintIsRatchetJoint(constraint) || cpConstraintIsSimpleMotor(constraint);
    auto moves = [rotary](cpBody* body) {
        if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return false;
        return rotary ? cpBodyGetMoment(body) < INFINITY : cpBodyGetMass(body) < INFINITY;
    };
    if (!moves(a) && !moves(b)) return false;
    // The reach is the same in the body's own coordinates as in the world's (the body turns it);
    // the point a groove holds lies between its two ends.
    if (cpConstraintIsPivotJoint(constraint)) {
        return withinReach(a, b, squaredReach(cpPivotJointGetAnchorA(constraint), a),
                           squaredReach(cpPivotJointGetAnchorB(constraint), b));
    }
    if (cpConstraintIsGrooveJoint(constraint)) {
        return withinReach(a, b,
                           std::max(squaredReach(cpGrooveJointGetGrooveA(constraint), a),
                                    squaredReach(cpGrooveJointGetGrooveB(constraint), a)),
                           squaredReach(cpGrooveJointGetAnchorB(constraint), b));
    }
    return true;
}

// ---------------------------------------------------------------- kinds

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor) {
    if (!finite(anchor)) return nullptr;
    auto* joint = allocate<PhysicsJointFixed>(a, b);
    if (!joint) return nullptr;
    joint->_anchor = anchor;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointFixed::makeConstraints() {
    // Both bodies move to the anchor, their nodes and their Chipmunk bodies alike, so that the
    // pivot is made where they will be.
    for (PhysicsBody* body : {getBodyA(), getBodyB()}) {
        if (Node* node = body->getNode()) node->setPosition(_anchor);
        body->setPosition(_anchor);
    }
    cpBody* a = getBodyA()->getCPBody();
    cpBody* b = getBodyB()->getCPBody();
    if (!addConstraint(cpPivotJointNew(a, b, toCp(_anchor)))) return false;
    if (!addConstraint(cpGearJointNew(a, b, 0.0, 1.0))) return false;
    _collisionEnable = false;
    return true;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    if (!finite(pivot)) return nullptr;
    auto* joint = allocate<PhysicsJointPin>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = pivot;
    joint->init(a, b);
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                            const Vec2& anchr2) {
    if (!finite(anchr1) || !finite(anchr2)) return nullptr;
    auto* joint = allocate<PhysicsJointPin>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_useSpecificAnchr = true;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointPin::makeConstraints() {
    cpBody* a = getBodyA()->getCPBody();
    cpBody* b = getBodyB()->getCPBody();
    return addConstraint(_useSpecificAnchr ? cpPivotJointNew2(a, b, toCp(_anchr1), toCp(_anchr2))
                                           : cpPivotJointNew(a, b, toCp(_anchr1)));
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    if (!finite(anchr1) || !finite(anchr2) || !finite(min) || !finite(max)) return nullptr;
    auto* joint = allocate<PhysicsJointLimit>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_min = min;
    joint->_max = max;
    joint->init(a, b);
    return joint;
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    if (!a || !b) return nullptr;
    return construct(a, b, anchr1, anchr2, 0.0f, worldPoint(a, anchr1).distance(worldPoint(b, anchr2)));
}

bool PhysicsJointLimit::makeConstraints() {
    return addConstraint(cpSlideJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), toCp(_anchr1),
                                         toCp(_anchr2), _min, _max));
}

Vec2 PhysicsJointLimit::getAnchr1() const {
    return readBack(first(), cpSlideJointGetAnchorA, _anchr1);
}
void PhysicsJointLimit::setAnchr1(const Vec2& anchr1) {
    writeThrough(first(), cpSlideJointSetAnchorA, _anchr1, anchr1);
}
Vec2 PhysicsJointLimit::getAnchr2() const {
    return readBack(first(), cpSlideJointGetAnchorB, _anchr2);
}
void PhysicsJointLimit::setAnchr2(const Vec2& anchr2) {
    writeThrough(first(), cpSlideJointSetAnchorB, _anchr2, anchr2);
}
float PhysicsJointLimit::getMin() const {
    return readBack(first(), cpSlideJointGetMin, _min);
}
void PhysicsJointLimit::setMin(float min) {
    writeThrough(first(), cpSlideJointSetMin, _min, min);
}
float PhysicsJointLimit::getMax() const {
    return readBack(first(), cpSlideJointGetMax, _max);
}
void PhysicsJointLimit::setMax(float max) {
    writeThrough(first(), cpSlideJointSetMax, _max, max);
}

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
    if (!finite(anchr1) || !finite(anchr2)) return nullptr;
    auto* joint = allocate<PhysicsJointDistance>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointDistance::makeConstraints() {
    return addConstraint(
        cpPinJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), toCp(_anchr1), toCp(_anchr2)));
}

float PhysicsJointDistance::getDistance() const {
    if (!first()) return worldPoint(getBodyA(), _anchr1).distance(worldPoint(getBodyB(), _anchr2));
    return static_cast<float>(cpPinJointGetDist(first()));
}
void PhysicsJointDistance::setDistance(float distance) {
    if (first() && finite(distance)) cpPinJointSetDist(first(), distance);
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    if (!finite(anchr1) || !finite(anchr2) || !finite(stiffness) || !physics_joint_detail::damping(damping))
        return nullptr;
    auto* joint = allocate<PhysicsJointSpring>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointSpring::makeConstraints() {
    // At rest where the anchors are now, each taken on its own body.
    const float restLength = worldPoint(getBodyA(), _anchr1).distance(worldPoint(getBodyB(), _anchr2));
    return addConstraint(cpDampedSpringNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), toCp(_anchr1),
                                           toCp(_anchr2), restLength, _stiffness, _damping));
}

Vec2 PhysicsJointSpring::getAnchr1() const {
    return readBack(first(), cpDampedSpringGetAnchorA, _anchr1);
}
void PhysicsJointSpring::setAnchr1(const Vec2& anchr1) {
    writeThrough(first(), cpDampedSpringSetAnchorA, _anchr1, anchr1);
}
Vec2 PhysicsJointSpring::getAnchr2() const {
    return readBack(first(), cpDampedSpringGetAnchorB, _anchr2);
}
void PhysicsJointSpring::setAnchr2(const Vec2& anchr2) {
    writeThrough(first(), cpDampedSpringSetAnchorB, _anchr2, anchr2);
}
float PhysicsJointSpring::getRestLength() const {
    if (!first()) return worldPoint(getBodyA(), _anchr1).distance(worldPoint(getBodyB(), _anchr2));
    return static_cast<float>(cpDampedSpringGetRestLength(first()));
}
void PhysicsJointSpring::setRestLength(float restLength) {
    if (first() && finite(restLength)) cpDampedSpringSetRestLength(first(), restLength);
}
float PhysicsJointSpring::getStiffness() const {
    return readBack(first(), cpDampedSpringGetStiffness, _stiffness);
}
void PhysicsJointSpring::setStiffness(float stiffness) {
    writeThrough(first(), cpDampedSpringSetStiffness, _stiffness, stiffness);
}
float PhysicsJointSpring::getDamping() const {
    return readBack(first(), cpDampedSpringGetDamping, _damping);
}
void PhysicsJointSpring::setDamping(float damping) {
    if (!physics_joint_detail::damping(damping)) return;
    writeThrough(first(), cpDampedSpringSetDamping, _damping, damping);
}

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    // A groove of no length has no direction: Chipmunk would divide by its length and stop the
    // process on the NaN it makes.
    if (!finite(grooveA) || !finite(grooveB) || !finite(anchr2) || grooveA == grooveB) return nullptr;
    auto* joint = allocate<PhysicsJointGroove>(a, b);
    if (!joint) return nullptr;
    joint->_grooveA = grooveA;
    joint->_grooveB = grooveB;
    joint->_anchr2 = anchr2;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointGroove::makeConstraints() {
    return addConstraint(cpGrooveJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), toCp(_grooveA),
                                          toCp(_grooveB), toCp(_anchr2)));
}

Vec2 PhysicsJointGroove::getGrooveA() const {
    return readBack(first(), cpGrooveJointGetGrooveA, _grooveA);
}
void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
    if (grooveA == getGrooveB()) return;
    writeThrough(first(), cpGrooveJointSetGrooveA, _grooveA, grooveA);
}
Vec2 PhysicsJointGroove::getGrooveB() const {
    return readBack(first(), cpGrooveJointGetGrooveB, _grooveB);
}
void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    if (grooveB == getGrooveA()) return;
    writeThrough(first(), cpGrooveJointSetGrooveB, _grooveB, grooveB);
}
Vec2 PhysicsJointGroove::getAnchr2() const {
    return readBack(first(), cpGrooveJointGetAnchorB, _anchr2);
}
void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    writeThrough(first(), cpGrooveJointSetAnchorB, _anchr2, anchr2);
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping) {
    if (!finite(stiffness) || !physics_joint_detail::damping(damping)) return nullptr;
    auto* joint = allocate<PhysicsJointRotarySpring>(a, b);
    if (!joint) return nullptr;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointRotarySpring::makeConstraints() {
    // At rest at the bodies' present relative angle: Chipmunk measures angle A minus angle B
    // counter-clockwise in radians, which is rotation B minus rotation A (clockwise degrees).
    const double restAngle =
        (static_cast<double>(getBodyB()->getRotation()) - getBodyA()->getRotation()) * M_PI / 180.0;
    return addConstraint(cpDampedRotarySpringNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), restAngle,
                                                 _stiffness, _damping));
}

float PhysicsJointRotarySpring::getRestAngle() const {
    if (!first()) return 0.0f;
    return static_cast<float>(cpDampedRotarySpringGetRestAngle(first()));
}
void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    if (first() && finite(restAngle)) cpDampedRotarySpringSetRestAngle(first(), restAngle);
}
float PhysicsJointRotarySpring::getStiffness() const {
    return readBack(first(), cpDampedRotarySpringGetStiffness, _stiffness);
}
void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    writeThrough(first(), cpDampedRotarySpringSetStiffness, _stiffness, stiffness);
}
float PhysicsJointRotarySpring::getDamping() const {
    return readBack(first(), cpDampedRotarySpringGetDamping, _damping);
}
void PhysicsJointRotarySpring::setDamping(float damping) {
    if (!physics_joint_detail::damping(damping)) return;
    writeThrough(first(), cpDampedRotarySpringSetDamping, _damping, damping);
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min,
                                                            float max) {
    if (!finite(min) || !finite(max)) return nullptr;
    auto* joint = allocate<PhysicsJointRotaryLimit>(a, b);
    if (!joint) return nullptr;
    joint->_min = min;
    joint->_max = max;
    joint->init(a, b);
    return joint;
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    return construct(a, b, 0.0f, 0.0f);
}

bool PhysicsJointRotaryLimit::makeConstraints() {
    return addConstraint(cpRotaryLimitJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), _min, _max));
}

float PhysicsJointRotaryLimit::getMin() const {
    return readBack(first(), cpRotaryLimitJointGetMin, _min);
}
void PhysicsJointRotaryLimit::setMin(float min) {
    writeThrough(first(), cpRotaryLimitJointSetMin, _min, min);
}
float PhysicsJointRotaryLimit::getMax() const {
    return readBack(first(), cpRotaryLimitJointGetMax, _max);
}
void PhysicsJointRotaryLimit::setMax(float max) {
    writeThrough(first(), cpRotaryLimitJointSetMax, _max, max);
}

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase,
                                                    float ratchet) {
    // Chipmunk divides by the ratchet.
    if (!finite(phase) || !finite(ratchet) || ratchet == 0.0f) return nullptr;
    auto* joint = allocate<PhysicsJointRatchet>(a, b);
    if (!joint) return nullptr;
    joint->_phase = phase;
    joint->_ratchet = ratchet;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointRatchet::makeConstraints() {
    return addConstraint(
        cpRatchetJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), _phase, _ratchet));
}

float PhysicsJointRatchet::getAngle() const {
    if (!first()) return 0.0f;
    return static_cast<float>(cpRatchetJointGetAngle(first()));
}
void PhysicsJointRatchet::setAngle(float angle) {
    if (first() && finite(angle)) cpRatchetJointSetAngle(first(), angle);
}
float PhysicsJointRatchet::getPhase() const {
    return readBack(first(), cpRatchetJointGetPhase, _phase);
}
void PhysicsJointRatchet::setPhase(float phase) {
    writeThrough(first(), cpRatchetJointSetPhase, _phase, phase);
}
float PhysicsJointRatchet::getRatchet() const {
    return readBack(first(), cpRatchetJointGetRatchet, _ratchet);
}
void PhysicsJointRatchet::setRatchet(float ratchet) {
    if (ratchet == 0.0f) return;
    writeThrough(first(), cpRatchetJointSetRatchet, _ratchet, ratchet);
}

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    // Chipmunk divides by the ratio.
    if (!finite(phase) || !finite(ratio) || ratio == 0.0f) return nullptr;
    auto* joint = allocate<PhysicsJointGear>(a, b);
    if (!joint) return nullptr;
    joint->_phase = phase;
    joint->_ratio = ratio;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointGear::makeConstraints() {
    return addConstraint(cpGearJointNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), _phase, _ratio));
}

float PhysicsJointGear::getPhase() const {
    return readBack(first(), cpGearJointGetPhase, _phase);
}
void PhysicsJointGear::setPhase(float phase) {
    writeThrough(first(), cpGearJointSetPhase, _phase, phase);
}
float PhysicsJointGear::getRatio() const {
    return readBack(first(), cpGearJointGetRatio, _ratio);
}
void PhysicsJointGear::setRatio(float ratio) {
    if (ratio == 0.0f) return;
    writeThrough(first(), cpGearJointSetRatio, _ratio, ratio);
}

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    if (!finite(rate)) return nullptr;
    auto* joint = allocate<PhysicsJointMotor>(a, b);
    if (!joint) return nullptr;
    joint->_rate = rate;
    joint->init(a, b);
    return joint;
}

bool PhysicsJointMotor::makeConstraints() {
    return addConstraint(cpSimpleMotorNew(getBodyA()->getCPBody(), getBodyB()->getCPBody(), _rate));
}

float PhysicsJointMotor::getRate() const {
    return readBack(first(), cpSimpleMotorGetRate, _rate);
}
void PhysicsJointMotor::setRate(float rate) {
    writeThrough(first(), cpSimpleMotorSetRate, _rate, rate);
}

}  // namespace bolt
