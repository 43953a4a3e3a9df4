#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/physics/PhysicsContact.h"

struct cpSpace;
struct cpArbiter;

namespace bolt {

class Scene;
class PhysicsBody;
class PhysicsShape;
class PhysicsJoint;
class PhysicsDebugDraw;
class PhysicsWorld;

// One hit of a ray cast. The world always hands data as null; the caller's own pointer arrives as
// the third argument of the callable.
struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction = 0.0f;
    void* data = nullptr;
};

// False stops the query.
using PhysicsRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// The physics simulation of one scene: a Chipmunk space with the scene's bodies and joints. Changes
// that cannot be made while the space is busy (stepping, querying, inside a contact callback) wait
// in pending lists and are flushed at the start of the next update. Contacts reach listeners as
// "PhysicsContactEvent" custom events through the scene's dispatcher. Owned by its scene; main
// thread only.
class PhysicsWorld {
public:
    static const int DEBUGDRAW_NONE;     // 0
    static const int DEBUGDRAW_SHAPE;    // 1
    static const int DEBUGDRAW_JOINT;    // 2
    static const int DEBUGDRAW_CONTACT;  // 4 (nothing draws contacts)
    static const int DEBUGDRAW_ALL;      // 7

    // Not autoreleased: the scene deletes the world. Null when no space can be made.
    static PhysicsWorld* create(Scene* scene);
    virtual ~PhysicsWorld();

    // ---- joints ----
    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);

    // ---- bodies ----
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    // Also removes (and deletes) every joint of the bodies: a joint never outlives its bodies' world.
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    PhysicsBody* getBody(int tag) const;
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }

    // ---- queries (nothing for an empty callable; queries must not be nested) ----
    void rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& point1, const Vec2& point2, void* data);
    void queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data);
    void queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    // ---- properties ----
    Vec2 getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    // Negative speeds and NaN are ignored.
    float getSpeed() const { return _speed; }
    void setSpeed(float speed);
    // Frames accumulated before one step; values <= 0 are ignored.
    int getUpdateRate() const { return _updateRate; }
    void setUpdateRate(int rate);
    // Equal space steps per world step; values <= 0 are ignored, values > 1 force the update rate to 1,
    // and values above MAX_SUBSTEPS are taken as MAX_SUBSTEPS: every sub-step is a whole space step.
    static constexpr int MAX_SUBSTEPS = 64;
    int getSubsteps() const { return _substeps; }
    void setSubsteps(int steps);
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    int getDebugDrawMask() const { return _debugDrawMask; }
    // 0 deletes the debug drawing (its node leaves the scene).
    void setDebugDrawMask(int mask);
    Scene& getScene() const { return *_scene; }

    // The frame's update (the director calls it with userCall false while auto step is on).
    virtual void update(float delta, bool userCall = false);
    // Steps once by exactly delta; nothing while auto step is on.
    void step(float delta);

    // The scene graph marks the body transforms stale when a node carrying a body moves.
    void setBodyTransformsDirty() { _bodyTransformsDirty = true; }
    // The joints in the world, in the order they entered it.
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    cpSpace* getSpace() const { return _space; }
    // The shape's Chipmunk shapes enter or leave the space (after the step when it is locked).
    virtual void addShapeToSpace(PhysicsShape* shape);
    virtual void removeShapeFromSpace(PhysicsShape* shape);

protected:
    PhysicsWorld();
    bool init(Scene* scene);

    virtual void drawDebug();
    virtual bool handleContactBegin(PhysicsContact& contact);
    virtual bool handleContactPreSolve(PhysicsContact& contact);
    virtual void handleContactPostSolve(PhysicsContact& contact);
    virtual void handleContactSeparate(PhysicsContact& contact);
    virtual void addBodyToSpace(PhysicsBody* body);
    virtual void removeBodyFromSpace(PhysicsBody* body);
    virtual void removeJointFromSpace(PhysicsJoint* joint);
    virtual void requestBodyAdd(PhysicsBody* body);
    virtual void requestBodyRemove(PhysicsBody* body);
    virtual void flushPendingBodies();
    virtual void flushPendingJoints();

private:
    friend class PhysicsBody;
    friend class PhysicsShape;
    friend class PhysicsJoint;
    friend struct PhysicsWorldCallbacks;

    // Whether the space is stepping, querying or in a contact callback.
    bool isLocked() const;
    // The world whose space it is (null for none).
    static PhysicsWorld* ofSpace(cpSpace* space);
    // The body leaves the world's lists and its joints (not yet the space).
    void forgetBody(PhysicsBody* body);
    // The scene, held across a call that may run contact handlers outside a step (null while the
    // scene is being destroyed).
    RefPtr<Scene> holdScene() const;
    // A body's Chipmunk type, mass or sleep changes after the space unlocks when asked while it is locked.
    void requestBodyDynamicChange(PhysicsBody* body);
    // The joint is going away: it leaves every list of this world and its constraints the space.
    void forgetJoint(PhysicsJoint* joint);
    // Puts the joint's constraints into the space or takes them out, as its enable flag and its
    // bodies allow.
    void syncJointConstraints(PhysicsJoint* joint);

    void pushSceneTransforms();
    void dispatchContact(PhysicsContact& contact, PhysicsContact::EventCode code);
    // A contact for a pair that starts touching: a spare one when there is one, else a new one.
    // Null when either shape is null.
    PhysicsContact* obtainContact(PhysicsShape* a, PhysicsShape* b);
    // The pair has separated: the world keeps the contact for a later pair, or releases it when
    // someone else still holds it.
    void recycleContact(PhysicsContact* contact);
    // Which contact phases some listener of the scene hears (a bit per event code).
    void refreshWantedContactPhases();
    static unsigned phaseBit(PhysicsContact::EventCode code) { return 1u << static_cast<unsigned>(code); }
    bool wantsContactPhase(PhysicsContact::EventCode code) const { return (_wantedContactPhases & phaseBit(code)) != 0; }
    // Puts the shape's Chipmunk shapes into the space, on its body, or takes them out, as its body
    // and the body's world now say.
    void syncShape(PhysicsShape* shape);
    void flushPendingBodyChanges();
    void stepSpace(float dt);

    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    int _substeps = 1;
    cpSpace* _space = nullptr;
    bool _bodyTransformsDirty = false;
    // Set when a body of this world may have damping; cleared by a step that finds none, so that
    // a world without damping does not visit every body after each step.
    bool _dampedBodiesMayBeHere = false;
    unsigned _wantedContactPhases = ~0u;
    // Contacts of separated pairs, each holding the world's reference, for the next pairs that
    // touch: a pile of bodies starts and ends contacts at every step.
    static constexpr std::size_t kMaxSpareContacts = 4096;
    std::vector<PhysicsContact*> _spareContacts;
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;
    Scene* _scene = nullptr;
    bool _autoStep = true;
    PhysicsDebugDraw* _debugDraw = nullptr;
    int _debugDrawMask = 0;
    Vector<PhysicsBody*> _pendingBodyAdditions;
    Vector<PhysicsBody*> _pendingBodyRemovals;
    std::vector<PhysicsJoint*> _pendingJointAdditions;
    std::vector<PhysicsJoint*> _pendingJointRemovals;
    // Joints whose constraints must enter or leave the space to match their enable flag.
    std::vector<PhysicsJoint*> _pendingJointSyncs;
    // Bodies whose dynamic flag or resting state changed while the space was locked.
    Vector<PhysicsBody*> _pendingBodyChanges;
    // Shapes added to or removed from a body of this world while the space was locked.
    Vector<PhysicsShape*> _pendingShapeChanges;
    bool _destroying = false;
    // Inside cpSpaceStep: contacts that end elsewhere end from a removal between steps.
    bool _stepping = false;
};

}  // namespace bolt
