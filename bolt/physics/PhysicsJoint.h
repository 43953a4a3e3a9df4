#pragma once

#include <vector>

#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Vec2.h"

struct cpConstraint;

namespace bolt {

class PhysicsBody;
class PhysicsWorld;

// Joins two bodies with one or two Chipmunk constraints. `construct` links the joint into both
// bodies; the constraints are made when a world flushes the joint in. Not reference counted: the
// creator owns the joint until a world or one of its bodies deletes it (and again once a world
// takes it out without deleting it).
class PhysicsJoint {
public:
    virtual ~PhysicsJoint();

    // What a call running on the joint holds, as it holds a counted object (a script's call holds
    // it with the joint's other owners). While a call holds it, the world or a body that deletes
    // the joint takes it out of the world, the space and the bodies at once and lets go of its
    // constraints; the joint is deleted when the last hold ends, and the call goes on with a joint
    // of no world. Null when it could not be made.
    Ref* getCallHold() const;

    // Null once the body is gone (a joint taken out of its world outlives its bodies).
    PhysicsBody* getBodyA() const { return _bodyA.get(); }
    PhysicsBody* getBodyB() const { return _bodyB.get(); }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // A joint is enabled while it is in a world; disabling keeps it (and its world) but takes its
    // constraints out of the space until it is enabled again.
    bool isEnabled() const { return _enabled; }
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    void removeFormWorld();
    void setMaxForce(float force);
    float getMaxForce() const { return _maxForce; }

    // Makes the Chipmunk constraints once (the world's flush does); true when they exist.
    bool createConstraints();
    const std::vector<cpConstraint*>& getChipmunkConstraints() const { return _constraints; }

protected:
    PhysicsJoint();
    // Each kind's constraints; false as soon as Chipmunk cannot make one.
    virtual bool makeConstraints() { return false; }
    bool init(PhysicsBody* a, PhysicsBody* b);
    // The world's flush: makes the constraints once; false when they cannot be made.
    bool initJoint();
    // The first constraint, or null before the joint is in a world (accessors then read and write
    // the values the constraint will be made with).
    cpConstraint* first() const { return _constraints.empty() ? nullptr : _constraints.front(); }
    // Whether Chipmunk can solve one of the joint's constraints: both bodies in the space and one
    // that moves (or, for a constraint on rotation, one that turns). Chipmunk divides by what the
    // two bodies give and stops the process (or makes NaN velocities) when they give nothing, so an
    // unsolvable constraint stays out of the space; the fixed joint's pin and gear are asked apart.
    // So does a pin or a groove whose point lies too far from a body for Chipmunk's doubles.
    bool canBeSolved(const cpConstraint* constraint) const;
    // Where a point given in the body's own coordinates is in the world, from the body's position
    // as its node last placed it (also before the body was ever pushed into Chipmunk).
    static Vec2 worldPoint(PhysicsBody* body, const Vec2& local);
    // Leaves the joint lists of both bodies for their lists of removed joints: the joint is its
    // creator's again, and a body that dies only makes it let go of its constraints.
    void detachFromBodies();
    // Back into the joint lists of its bodies (from their lists of removed joints).
    void attachToBodies();
    // Leaves every list of its bodies.
    void forgetBodies();
    // Takes the constraints out of the space and frees them: they point at the bodies' Chipmunk
    // bodies. Parameters keep their values (accessors read them as before the joint was made).
    void dropConstraints();
    // Leaves its world (its lists and the space) and its bodies, and drops its constraints.
    void leaveEverything();
    // Every new constraint goes through here.
    bool addConstraint(cpConstraint* constraint);

    std::vector<cpConstraint*> _constraints;
    // Observed: a body deletes the joints in its joint list as it dies, but a joint removed from
    // its world without being destroyed has left that list and lives on.
    WeakRef<PhysicsBody> _bodyA;
    WeakRef<PhysicsBody> _bodyB;
    PhysicsWorld* _world = nullptr;
    bool _enabled = false;
    bool _collisionEnable = true;
    bool _destroyMark = false;
    int _tag = 0;
    float _maxForce;
    bool _initDirty = true;

private:
    friend class PhysicsWorld;
    friend class PhysicsBody;
    class CallHold;
    // How the world and the bodies delete a joint: at once, or when the calls running on it let go
    // (see getCallHold).
    static void destroy(PhysicsJoint* joint);

    // The world whose pending list holds the joint before its first flush.
    PhysicsWorld* _pendingWorld = nullptr;
    // Held by the joint itself and by each call running on it.
    CallHold* _callHold = nullptr;
    // Deleted while calls held it: the last to let go deletes it.
    bool _destroyed = false;
};

class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor);

protected:
    bool makeConstraints() override;
    Vec2 _anchor;
};

class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

protected:
    bool makeConstraints() override;
    Vec2 _anchr1;
    Vec2 _anchr2;
    bool _useSpecificAnchr = false;
};

class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2, float min, float max);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool makeConstraints() override;
    Vec2 _anchr1;
    Vec2 _anchr2;
    float _min = 0.0f;
    float _max = 0.0f;
};

class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                           const Vec2& anchr2);

    float getDistance() const;
    void setDistance(float distance);

protected:
    bool makeConstraints() override;
    Vec2 _anchr1;
    Vec2 _anchr2;
};

class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                         const Vec2& anchr2, float stiffness, float damping);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr1);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool makeConstraints() override;
    Vec2 _anchr1;
    Vec2 _anchr2;
    float _stiffness = 0.0f;
    float _damping = 0.0f;
};

class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                         const Vec2& grooveB, const Vec2& anchr2);

    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);

protected:
    bool makeConstraints() override;
    Vec2 _grooveA;
    Vec2 _grooveB;
    Vec2 _anchr2;
};

class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                               float damping);

    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool makeConstraints() override;
    float _stiffness = 0.0f;
    float _damping = 0.0f;
};

class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);

    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool makeConstraints() override;
    float _min = 0.0f;
    float _max = 0.0f;
};

class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);

protected:
    bool makeConstraints() override;
    float _phase = 0.0f;
    float _ratchet = 0.0f;
};

class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);

protected:
    bool makeConstraints() override;
    float _phase = 0.0f;
    float _ratio = 0.0f;
};

class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const;
    void setRate(float rate);

protected:
    bool makeConstraints() override;
    float _rate = 0.0f;
};

}  // namespace bolt
