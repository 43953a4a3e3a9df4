#pragma once

#include <functional>

#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/physics/PhysicsContactPoints.h"

struct cpArbiter;

namespace bolt {

class PhysicsShape;
class PhysicsBody;
class PhysicsWorld;

// One touching pair of shapes, sent as the custom event "PhysicsContactEvent" once per collision
// phase. Made by the world when the pair starts touching and released when it separates; the world
// keeps a released contact for a later pair only when nothing else holds it (no retain, no script
// handle), so that a contact someone kept never changes under them.
class PhysicsContact : public EventCustom {
public:
    enum class EventCode { NONE = 0, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };

    static const char* const EVENT_NAME;  // "PhysicsContactEvent"

    // Not autoreleased; null when either shape is null.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);
    ~PhysicsContact() override;

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    // The latest contact points, refreshed by listeners that handle begin or pre-solve; null before.
    const PhysicsContactPoints* getContactData() const { return _contactData; }
    // The points before the latest refresh; null until the second.
    const PhysicsContactPoints* getPreContactData() const { return _preContactData; }
    PhysicsWorld* getWorld() const { return _world; }

    // Refreshes the contact data from Chipmunk (the listeners do before begin and pre-solve).
    void collectContactPoints();

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldCallbacks;
    friend class EventListenerPhysicsContact;

    PhysicsContact();

    void setEventCode(EventCode code) { _eventCode = code; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    void setContactInfo(cpArbiter* arbiter) { _contactInfo = arbiter; }
    cpArbiter* getContactInfo() const { return _contactInfo; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    void setNotificationEnable(bool enable) { _notificationEnable = enable; }
    bool resetResult() {
        const bool result = _result;
        _result = true;
        return result;
    }
    void setResult(bool result) { _result = result; }
    bool getResult() const { return _result; }
    // Whether only the world holds the contact, so that it may carry another pair.
    bool isUnshared() const;
    // A new pair on a contact that carried an earlier one: as fresh as a constructed contact.
    void reuseFor(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    bool _notificationEnable = true;
    bool _result = true;
    cpArbiter* _contactInfo = nullptr;
    PhysicsContactPoints* _contactData = nullptr;
    PhysicsContactPoints* _preContactData = nullptr;
    // The latest points and the ones before take turns in these two slots.
    PhysicsContactPoints _pointSlots[2];
};

// The arbiter's values for one pre-solve callback; changes hold for this step.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The pair is ignored until it separates.
    void ignore();

private:
    cpArbiter* _contactInfo;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _contactInfo;
};

// Hears every contact; the begin and pre-solve answers go back to the world (false: no collision).
// When several listeners answer, the last one called decides, and one without a matching callback
// answers true.
class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();
    ~EventListenerPhysicsContact() override;

    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);
    // Registers for "PhysicsContactEvent".
    bool init();

    std::function<bool(PhysicsContact& contact)> beginHandler;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> preSolveHandler;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> postSolveHandler;
    std::function<void(PhysicsContact& contact)> separateHandler;

protected:
    EventListenerPhysicsContact();
    void onEvent(EventCustom* event);
    void copyHandlersTo(EventListenerPhysicsContact* other) const;
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    int _group = 0;
};

}  // namespace bolt
