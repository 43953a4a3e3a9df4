#pragma once

#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/physics/PhysicsShapeMaterial.h"

struct cpShape;

namespace bolt {

class PhysicsBody;

// The collision geometry of a body with its material and collision filter: one or more Chipmunk
// shapes (one per side for the edge kinds). Every Chipmunk shape maps back to its PhysicsShape
// through a process-wide registry that the world's callbacks read. The geometry is always computed
// from the shape as it was made times the current scale, so no scale (not even 0) loses it.
class PhysicsShape : public Ref {
public:
    enum class Type { UNKNOWN = 0, CIRCLE, BOX, POLYGON, EDGESEGMENT, EDGEBOX, EDGEPOLYGON, EDGECHAIN };

    ~PhysicsShape() override;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    float getDensity() const { return _material.density; }
    float getRestitution() const { return _material.restitution; }
    float getFriction() const { return _material.friction; }
    const PhysicsShapeMaterial& getMaterial() const { return _material; }
    // Negative values are ignored.
    void setMass(float mass);
    void setMoment(float moment);
    void setDensity(float density);
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setMaterial(const PhysicsShapeMaterial& material);

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    bool containsPoint(const Vec2& point) const;

    // Nothing when unchanged; a circle ignores a non-uniform scale.
    virtual void setScale(float scaleX, float scaleY);

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    // Negative groups never collide among themselves (Chipmunk filters them); positive groups
    // always do (the world's begin test).
    void setGroup(int group);
    int getGroup() const { return _group; }

    // Moves the points so that their centroid is at center.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    // ---- used by bodies, the world and the debug drawing ----
    const std::vector<cpShape*>& getChipmunkShapes() const { return _cpShapes; }
    // The shape that owns a Chipmunk shape; null for one that is not registered.
    static PhysicsShape* fromChipmunkShape(const cpShape* shape);

protected:
    friend class PhysicsBody;
    friend class PhysicsWorld;

    PhysicsShape();
    virtual float calculateArea() { return 0.0f; }
    // Rebuilds the Chipmunk geometry for the scale in _newScaleX/_newScaleY.
    virtual void updateScale();
    void addChipmunkShape(cpShape* shape);
    // The kinds with an area (circle, polygon, box): area, mass and moment from the geometry and the
    // material's density.
    bool initSolid(cpShape* shape, const PhysicsShapeMaterial& material);
    // Detaches from the previous body first; null returns the Chipmunk shapes to the shared static
    // body. Only bodies attach shapes (addShape), so that a body always lists its shapes.
    void setBody(PhysicsBody* body);
    // The shape's mass or moment changes, and its body's sum with it.
    void replaceOnBody(float& value, float replacement, void (PhysicsBody::*add)(float));
    // Writes the Chipmunk geometry while keeping the space consistent (its index is refreshed).
    void reindex();
    // Hangs the Chipmunk shapes that are in no space on the body's Chipmunk body (the shared static
    // body without one); Chipmunk refuses to move a shape that is in a space.
    void attachChipmunkShapes();

    // The kinds made of segments (edge box, polygon and chain): segment i runs from point i to
    // point i + 1, the last one back to the first when closed.
    bool initSegments(Type type, const Vec2* points, int count, bool closed,
                      const PhysicsShapeMaterial& material, float border);
    std::vector<Vec2> currentSegmentPoints() const;
    void segmentPoints(Vec2* outPoints) const;
    int segmentPointsCount() const;
    Vec2 segmentsCenter() const;
    void rescaleSegments();

    PhysicsBody* _body = nullptr;
    std::vector<cpShape*> _cpShapes;
    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _newScaleX = 1.0f;
    float _newScaleY = 1.0f;
    PhysicsShapeMaterial _material;
    int _tag = 0;
    int _categoryBitmask = static_cast<int>(0xFFFFFFFF);
    int _collisionBitmask = static_cast<int>(0xFFFFFFFF);
    int _contactTestBitmask = 0;
    int _group = 0;
    // The points of a segment kind as made, and whether its last segment closes the outline.
    std::vector<Vec2> _segmentPoints;
    bool _segmentsClosed = true;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius,
                                      const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float getRadius() const;
    Vec2 getOffset() override;

protected:
    bool init(float radius, const PhysicsShapeMaterial& material, const Vec2& offset);
    float calculateArea() override;
    void updateScale() override;

    float _originalRadius = 0.0f;
    Vec2 _originalOffset;
};

class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    Vec2 getPoint(int i) const;
    // Writes getPointsCount() points.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override;

protected:
    bool init(const Vec2* points, int count, const PhysicsShapeMaterial& material, const Vec2& offset);
    float calculateArea() override;
    void updateScale() override;

    // The vertices as made (offset added), in the caller's order, and as scaled now.
    std::vector<Vec2> _originalPoints;
    std::vector<Vec2> _points;
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size,
                                   const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const;
    Vec2 getOffset() override { return getCenter(); }

protected:
    bool init(const Size& size, const PhysicsShapeMaterial& material, const Vec2& offset);
};

class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                           float border = 1.0f);
    // World coordinates, through the body as it stands.
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;

protected:
    bool init(const Vec2& a, const Vec2& b, const PhysicsShapeMaterial& material, float border);
    void updateScale() override;

    Vec2 _originalA;
    Vec2 _originalB;
};

class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                           float border = 1.0f);
    // The first end of every segment.
    void getPoints(Vec2* outPoints) const { segmentPoints(outPoints); }
    int getPointsCount() const { return segmentPointsCount(); }
    Vec2 getCenter() override { return segmentsCenter(); }

protected:
    void updateScale() override { rescaleSegments(); }
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size,
                                       const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                       float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }
};

class PhysicsShapeEdgeChain : public PhysicsShape {
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsShapeMaterial& material = DEFAULT_SHAPE_MATERIAL,
                                         float border = 1.0f);
    // The first end of every segment, then the last end of the last one.
    void getPoints(Vec2* outPoints) const { segmentPoints(outPoints); }
    int getPointsCount() const { return segmentPointsCount(); }
    Vec2 getCenter() override { return segmentsCenter(); }

protected:
    void updateScale() override { rescaleSegments(); }
};

}  // namespace bolt
