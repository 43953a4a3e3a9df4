#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/physics/PhysicsShapeMaterial.h"

struct cpBody;

namespace bolt {

class Node;
class PhysicsShape;
class PhysicsJoint;
class PhysicsWorld;

// An infinite mass or moment makes a body or shape immovable or unable to rotate; also the default
// maximum force of joints.
inline constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

// The rigid body a node carries: one Chipmunk body with the shapes that give it mass and the joints
// attached to it. Positions are world coordinates; rotations are degrees clockwise (Chipmunk
// angles are radians counter-clockwise). A body reaches the space only through its world.
class PhysicsBody : public Ref {
public:
    static constexpr float DEFAULT_MASS = 1.0f;
    static constexpr float DEFAULT_MOMENT = 200.0f;

    // Autoreleased; null when the body cannot be made.
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius,
                                     const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size,
                                  const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size,
                                      const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsShapeMaterial& material = DEFAULT_BODY_MATERIAL,
                                        float border = 1.0f);

    ~PhysicsBody() override;

    // ---- shapes ----
    // Null for null; the shape unchanged when it is already here.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }
    PhysicsShape* getShape(int tag) const;
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }

    // ---- motion ----
    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    virtual void applyTorque(float torque);
    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();
    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }

    // ---- mass and moment ----
    void addMass(float mass);
    void addMoment(float moment);
    // Ignored when <= 0.
    void setMass(float mass);
    float getMass() const { return _mass; }
    // Ignored when <= 0 or NaN (Chipmunk cannot simulate such a moment).
    void setMoment(float moment);
    float getMoment() const { return _moment; }

    // ---- flags ----
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setGravityEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setResting(bool rest);
    bool isResting() const;
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

    // ---- collision filtering (stored on the current shapes) ----
    void setCategoryBitmask(int bitmask);
    void setContactTestBitmask(int bitmask);
    void setCollisionBitmask(int bitmask);
    int getCategoryBitmask() const;
    int getContactTestBitmask() const;
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    // ---- world and node ----
    void removeFromWorld();
    Node* getNode() const { return _node; }
    PhysicsWorld* getWorld() const { return _world; }
    cpBody* getCPBody() const { return _cpBody; }

    // ---- node synchronisation (the scene graph calls these) ----
    virtual void setPosition(const Vec2& position);
    virtual void setRotation(float rotation);
    virtual void setScale(float scaleX, float scaleY);
    Vec2 getPosition() const;
    float getRotation() const;
    void setPositionOffset(const Vec2& position);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    const Vec2& getRecordedPosition() const { return _recordedPosition; }
    void setRecordedPosition(const Vec2& position) { _recordedPosition = position; }
    // The node's read of its body at each visit: the rotation, and the position with whether the
    // node must take it (always when asked, else when it moved since last reported; it is then
    // recorded as reported).
    bool readForNode(bool always, Vec2* position, float* rotation);

    // Called by the world after each space step.
    void applyDamping(float delta);

protected:
    PhysicsBody();
    bool init();

private:
    friend class PhysicsWorld;
    friend class PhysicsJoint;
    // The scene graph sets the node that carries the body.
    friend void installPhysicsSceneHooks();

    void setNode(Node* node) { _node = node; }

    template <class Shape, class... Args>
    static PhysicsBody* createWithShape(bool edge, Args&&... args);
    // The world whose space a shape is still in, after its body left that world while it stepped
    // (null for none).
    static PhysicsWorld* worldStillHolding(const PhysicsShape* shape);

    // Chipmunk's mass, moment and body type, from the fields (only when the space is unlocked).
    void applyChipmunkMassAndType();
    // Chipmunk's velocity function for a plain body, the world's for one with limits, held forces
    // or without gravity.
    void refreshVelocityFunction();
    // The body was given a force or torque: it holds until resetForces.
    void holdForces();
    // Applies what was asked while the space was locked.
    void applyPendingChanges();
    // Whether the body damps, told to its world.
    void refreshDamping();
    // The bodies that rest with this one (see setResting).
    std::vector<cpBody*> restingGroup();

    Node* _node = nullptr;
    std::vector<PhysicsJoint*> _joints;
    // Joints taken out of their world without being deleted: their creator's, they live on, but
    // their constraints point at this body's Chipmunk body and are let go of when it dies.
    std::vector<PhysicsJoint*> _removedJoints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world = nullptr;
    cpBody* _cpBody = nullptr;
    bool _dynamic = true;
    bool _enabled = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _massDefault = true;
    bool _momentDefault = true;
    float _mass = DEFAULT_MASS;
    float _area = 0.0f;
    float _density = 0.0f;
    float _moment = DEFAULT_MOMENT;
    bool _isDamping = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
    int _tag = 0;
    bool _positionInitDirty = true;
    Vec2 _recordedPosition;
    mutable Vec2 _latestPosition;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    mutable float _recordedRotation = 0.0f;
    mutable double _recordedAngle = 0.0;
    // The resting state asked while the space was locked: -1 none, 0 wake, 1 sleep.
    int _pendingResting = -1;
    // Chipmunk 7 keeps no velocity limits: the body's velocity function applies these.
    float _velocityLimit = PHYSICS_INFINITY;
    float _angularVelocityLimit = PHYSICS_INFINITY;
    // A force or torque was given since the last resetForces: the velocity function keeps it.
    bool _holdsForces = false;
    // The number of the last search for a resting group that reached the body.
    std::uint64_t _restingMark = 0;
};

}  // namespace bolt
