/*
 * Builds collision shapes out of Chipmunk shapes and keeps material, mass, moment and scale beside
 * them. A create call allocates the object, its init makes the Chipmunk shapes on a shared static
 * body, and `finish` autoreleases the result or deletes a failed one. Circles, polygons and boxes
 * take their mass from area and density, while edges are segments of infinite mass. `setBody`
 * later moves the Chipmunk shapes to a real body, and a registry leads from a Chipmunk shape back
 * to its owner. Scaling starts from the geometry kept at creation, so successive scales replace
 * each other.
 */
#include "bolt/physics/PhysicsShape.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <algorithm>
#include <cfloat>
#include <new>
#include <unordered_map>

#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/physics/detail/ChipmunkStorage.h"
#include "bolt/physics/detail/PhysicsHelper.h"

namespace bolt {

using physics_detail::toCp;
using physics_detail::toVec2;

namespace physics_shape_detail {

// Shapes without a body hang on this body, which never enters a space.
cpBody* sharedStaticBody() {
    // Made on first use and kept until the process ends, because a shape that loses its body falls
    // back to it.
    static cpBody* body = cpBodyNewStatic();
    return body;
}

// Maps a Chipmunk shape to the object that owns it. `addChipmunkShape` adds the entry and the
// destructor erases it before the Chipmunk shape is freed, so a lookup cannot lead to a dead
// owner.
std::unordered_map<const cpShape*, PhysicsShape*>& registry() {
    static std::unordered_map<const cpShape*, PhysicsShape*> map;
    return map;
}

// Keeps the order of the points, which suits area, centroid and moment; shapes handed to Chipmunk
// go through `toChipmunkWinding` instead. The count must not be negative, as it is cast to an
// unsigned size.
std::vector<cpVect> toCpPoints(const Vec2* points, int count) {
    std::vector<cpVect> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = toCp(points[i]);
    return out;
}

// The engine's polygons are wound clockwise; Chipmunk 7 wants them counter-clockwise and the
// vertices as given (no hull): they are handed over reversed.
std::vector<cpVect> toChipmunkWinding(const std::vector<Vec2>& points) {
    // With three points, index 0 lands at 3 - 1 - 0 = 2, so p0, p1, p2 become p2, p1, p0.
    std::vector<cpVect> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[points.size() - 1 - i] = toCp(points[i]);
    return out;
}

// Chipmunk's area is signed by winding; ours is the size.
float polygonArea(const std::vector<cpVect>& verts) {
    // The last argument is a rounding radius; 0.0 measures the bare polygon, matching the radius
    // the polygon is created with.
    return static_cast<float>(std::fabs(cpAreaForPoly(static_cast<int>(verts.size()), verts.data(), 0.0)));
}

// Ends a create call. A null shape means the allocation failed. A failed init is deleted here, and
// the destructor then frees whatever Chipmunk shapes were already made. A good shape is
// autoreleased, so a caller that wants to keep it must retain it.
template <class T>
T* finish(T* shape, bool ok) {
    if (!shape) return nullptr;
    if (!ok) {
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

}  // namespace physics_shape_detail

using namespace physics_shape_detail;

// ---------------------------------------------------------------- base

PhysicsShape::PhysicsShape() {
    sharedStaticBody();
}

PhysicsShape::~PhysicsShape() {
    for (cpShape* shape : _cpShapes) {
        // Unregistered first: taking a shape out of a space can run Chipmunk's separate callbacks,
        // and a lookup made from one must not find this half-destroyed owner.
        registry().erase(shape);
        // A shape still in a space (its body was never taken out) leaves it before it is freed.
        if (cpSpace* space = cpShapeGetSpace(shape)) {
            // Chipmunk stops the process when a shape is removed while the space is locked, as it
            // is during a step.
            if (!cpSpaceIsLocked(space)) cpSpaceRemoveShape(space, shape);
        }
        physics_detail::freeShape(shape);
    }
}

// Null for a Chipmunk shape that was never added through `addChipmunkShape`, or whose owner has
// been destroyed.
PhysicsShape* PhysicsShape::fromChipmunkShape(const cpShape* shape) {
    auto found = registry().find(shape);
    return found == registry().end() ? nullptr : found->second;
}

// Takes ownership: the destructor frees what is listed here, and the material and scale setters
// reach the Chipmunk shapes through the same list. The filter is set at once so that a new shape
// starts with the current group.
void PhysicsShape::addChipmunkShape(cpShape* shape) {
    if (!shape) return;
    cpShapeSetFilter(shape, physics_detail::filterForGroup(_group));
    _cpShapes.push_back(shape);
    registry().emplace(shape, this);
}

// Swaps this shape's share in the body's total: going from 2 to 5 adds -2 and then 5, a net 3. Two
// calls, rather than one with the difference, let the body see an infinite value as such. The
// negated test also turns away NaN, and a refused value changes nothing.
void PhysicsShape::replaceOnBody(float& value, float replacement, void (PhysicsBody::*add)(float)) {
    if (!(replacement >= 0.0f)) return;
    if (_body) {
        (_body->*add)(-value);
        (_body->*add)(replacement);
    }
    value = replacement;
}

// The order matters: the circle's area is read from the Chipmunk shape, so that is added first,
// and the moment needs the mass. A 10 by 4 box of density 0.5 gets area 40 and mass 20. Infinite
// density is tested apart so that the mass is exactly PHYSICS_INFINITY, the value other code
// compares with.
bool PhysicsShape::initSolid(cpShape* shape, const PhysicsShapeMaterial& material) {
    addChipmunkShape(shape);
    _area = calculateArea();
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : _area * material.density;
    _moment = calculateDefaultMoment();
    setMaterial(material);
    return true;
}

// Leaves the shape's density and moment as they are; a caller that wants a matching moment has to
// set it too.
void PhysicsShape::setMass(float mass) {
    replaceOnBody(_mass, mass, &PhysicsBody::addMass);
}

void PhysicsShape::setMoment(float moment) {
    replaceOnBody(_moment, moment, &PhysicsBody::addMoment);
}

// The mass follows as density times area, and a body that holds the shape is updated through
// `setMass`. With a finite density and no area, the density is stored and the mass stays as it
// was.
void PhysicsShape::setDensity(float density) {
    if (!(density >= 0.0f)) return;
    _material.density = density;
    if (density == PHYSICS_INFINITY) {
        setMass(PHYSICS_INFINITY);
    } else if (_area > 0.0f) {
        setMass(density * _area);
    }
}

void PhysicsShape::setRestitution(float restitution) {
    // Chipmunk stops the process on a negative elasticity or friction (NaN among them).
    if (!(restitution >= 0.0f) || !physics_detail::isFinite(restitution)) return;
    _material.restitution = restitution;
    for (cpShape* shape : _cpShapes) cpShapeSetElasticity(shape, restitution);
}

// Refuses the same values as `setRestitution`; a refused one leaves the old friction in place on
// the object and in Chipmunk.
void PhysicsShape::setFriction(float friction) {
    if (!(friction >= 0.0f) || !physics_detail::isFinite(friction)) return;
    _material.friction = friction;
    for (cpShape* shape : _cpShapes) cpShapeSetFriction(shape, friction);
}

// Each setter checks its own value, so one bad field is skipped while the others still take
// effect.
void PhysicsShape::setMaterial(const PhysicsShapeMaterial& material) {
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setGroup(int group) {
    if (group < 0) {
        for (cpShape* shape : _cpShapes) cpShapeSetFilter(shape, physics_detail::filterForGroup(group));
    }
    _group = group;
}

// Takes a world point. Chipmunk's distance is negative inside and 0 on the outline, so the outline
// counts: for a circle of radius 5 around the origin, (3, 4) gives 5 - 5 = 0 and is contained. The
// first Chipmunk shape that holds the point settles it.
bool PhysicsShape::containsPoint(const Vec2& point) const {
    for (cpShape* shape : _cpShapes) {
        // Chipmunk queries the geometry as last placed; a shape out of any space is placed here.
        if (!cpShapeGetSpace(shape)) cpShapeCacheBB(shape);
        cpPointQueryInfo info;
        if (cpShapePointQuery(shape, toCp(point), &info) <= 0.0) return true;
    }
    return false;
}

// The scale is measured from the shape as created: 2 followed by 3 gives three times the size, not
// six. A circle cannot become an ellipse, so uneven factors leave it alone. The new factors are
// parked in `_newScaleX` and `_newScaleY` for the `updateScale` of each kind. Area, mass and
// moment are not recomputed.
void PhysicsShape::setScale(float scaleX, float scaleY) {
    if (!physics_detail::isFinite(scaleX) || !physics_detail::isFinite(scaleY)) return;
    if (scaleX == _scaleX && scaleY == _scaleY) return;
    if (_type == Type::CIRCLE && scaleX != scaleY) return;
    _newScaleX = scaleX;
    _newScaleY = scaleY;
    updateScale();
}

// Records the parked factors as current. The overrides call this last, after they have rebuilt
// their geometry.
void PhysicsShape::updateScale() {
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
}

// Call after changing geometry. In a space, the index must learn the new bounds or collisions
// would be looked for in the old place; Chipmunk refuses that while the space is locked, so then,
// as outside a space, only the bounding box is refreshed.
void PhysicsShape::reindex() {
    for (cpShape* shape : _cpShapes) {
        cpSpace* space = cpShapeGetSpace(shape);
        if (space && !cpSpaceIsLocked(space))
            cpSpaceReindexShape(space, shape);
        else
            cpShapeCacheBB(shape);
    }
}

void PhysicsShape::setBody(PhysicsBody* body) {
    if (body && body == _body) return;
    // The old body lets go while `_body` still names it; only then are the Chipmunk shapes moved.
    if (_body) _body->removeShape(this, true);
    _body = body;
    attachChipmunkShapes();
}

// Points the Chipmunk shapes at the current body, or at the shared static one when there is none.
// Those in a space are passed over, because Chipmunk does not allow a change of body there.
void PhysicsShape::attachChipmunkShapes() {
    cpBody* target = _body ? _body->getCPBody() : sharedStaticBody();
    for (cpShape* shape : _cpShapes) {
        if (!cpShapeGetSpace(shape) && cpShapeGetBody(shape) != target) cpShapeSetBody(shape, target);
    }
}

// Moves the points in place so that their centroid lies at `center`. The square (0, 0), (0, 2),
// (2, 2), (2, 0) has its centroid at (1, 1), so with a zero center it becomes (-1, -1) to (1, 1).
// The points must enclose an area, since the centroid is divided by it.
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    if (!points || count <= 0) return;
    std::vector<cpVect> verts = toCpPoints(points, count);
    const cpVect centroid = cpCentroidForPoly(count, verts.data());
    for (int i = 0; i < count; ++i) {
        points[i] = toVec2(cpvsub(verts[static_cast<std::size_t>(i)], centroid));
        if (!(center.x == 0.0f && center.y == 0.0f)) points[i] += center;
    }
}

// The centroid of the enclosed area, not the average of the points; extra points along one side do
// not shift it.
Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    if (!points || count <= 0) return Vec2::ZERO;
    std::vector<cpVect> verts = toCpPoints(points, count);
    return toVec2(cpCentroidForPoly(count, verts.data()));
}

// ---------------------------------------------------------------- circle

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsShapeMaterial& material,
                                               const Vec2& offset) {
    auto* shape = new (std::nothrow) PhysicsShapeCircle();
    return finish(shape, shape && shape->init(radius, material, offset));
}

// A radius of 0 is accepted; a negative or non-finite one fails. Once this succeeds there is
// exactly one Chipmunk shape, which is why the circle's other methods can use the front of the
// list unchecked.
bool PhysicsShapeCircle::init(float radius, const PhysicsShapeMaterial& material, const Vec2& offset) {
    if (!physics_detail::isFinite(radius) || radius < 0.0f || !physics_detail::isFinite(offset)) return false;
    _type = Type::CIRCLE;
    _originalRadius = radius;
    _originalOffset = offset;
    cpShape* shape = physics_detail::newCircleShape(sharedStaticBody(), radius, toCp(offset));
    if (!shape) return false;
    return initSolid(shape, material);
}

float PhysicsShapeCircle::calculateArea(float radius) {
    return static_cast<float>(cpAreaForCircle(0.0, radius));
}

// The offset adds its squared length: mass 2, radius 3 and offset (4, 0) give 2 * (9 / 2 + 16) =
// 41. The 0.0 is the inner radius, for a solid disc.
float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    return static_cast<float>(cpMomentForCircle(mass, 0.0, radius, toCp(offset)));
}

float PhysicsShapeCircle::calculateArea() {
    return static_cast<float>(cpAreaForCircle(0.0, cpCircleShapeGetRadius(_cpShapes.front())));
}

float PhysicsShapeCircle::calculateDefaultMoment() {
    if (_mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    cpShape* shape = _cpShapes.front();
    return static_cast<float>(
        cpMomentForCircle(_mass, 0.0, cpCircleShapeGetRadius(shape), cpCircleShapeGetOffset(shape)));
}

float PhysicsShapeCircle::getRadius() const {
    return static_cast<float>(cpCircleShapeGetRadius(_cpShapes.front()));
}

Vec2 PhysicsShapeCircle::getOffset() {
    return toVec2(cpCircleShapeGetOffset(_cpShapes.front()));
}

// One factor is enough because `setScale` lets only equal ones through to a circle. Its sign is
// dropped: at -2, radius 5 and offset (3, 0) become 10 and (6, 0).
void PhysicsShapeCircle::updateScale() {
    const double factor = std::fabs(static_cast<double>(_newScaleX));
    cpShape* shape = _cpShapes.front();
    cpCircleShapeSetRadius(shape, _originalRadius * factor);
    cpCircleShapeSetOffset(shape, cpvmult(toCp(_originalOffset), factor));
    reindex();
    PhysicsShape::updateScale();
}

// ---------------------------------------------------------------- polygon and box

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count,
                                                 const PhysicsShapeMaterial& material, const Vec2& offset) {
    auto* shape = new (std::nothrow) PhysicsShapePolygon();
    return finish(shape, shape && shape->init(points, count, material, offset));
}

// Needs at least three finite points, convex and clockwise, because no hull is computed. The
// offset is added into the stored points and has no separate existence afterwards.
bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsShapeMaterial& material,
                               const Vec2& offset) {
    if (!points || count < 3 || !physics_detail::isFinite(offset)) return false;
    for (int i = 0; i < count; ++i) {
        if (!physics_detail::isFinite(points[i])) return false;
    }
    // A box has set its own type before it gets here and keeps it.
    if (_type == Type::UNKNOWN) _type = Type::POLYGON;
    _originalPoints.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) _originalPoints[static_cast<std::size_t>(i)] = points[i] + offset;
    _points = _originalPoints;
    std::vector<cpVect> verts = toChipmunkWinding(_points);
    cpShape* shape = physics_detail::newPolyShapeRaw(sharedStaticBody(), count, verts.data(), 0.0);
    if (!shape) return false;
    return initSolid(shape, material);
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    if (!points || count <= 0) return 0.0f;
    return polygonArea(toCpPoints(points, count));
}

// The moment is about the body's origin, with the offset added to each point. A centered 2 by 2
// square of mass 3 gives 3 * (4 + 4) / 12 = 2.
float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    if (!points || count <= 0) return 0.0f;
    std::vector<cpVect> verts = toCpPoints(points, count);
    return static_cast<float>(std::fabs(cpMomentForPoly(mass, count, verts.data(), toCp(offset), 0.0)));
}

float PhysicsShapePolygon::calculateArea() {
    return polygonArea(toCpPoints(_points.data(), getPointsCount()));
}

float PhysicsShapePolygon::calculateDefaultMoment() {
    if (_mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    // No offset is passed, as the stored points already contain it; passing it would count it
    // twice.
    return calculateMoment(_mass, _points.data(), getPointsCount());
}

Vec2 PhysicsShapePolygon::getPoint(int i) const {
    if (i < 0 || i >= getPointsCount()) return Vec2::ZERO;
    return _points[static_cast<std::size_t>(i)];
}

// The buffer must have room for `getPointsCount()` points, in the engine's order and at the
// current scale.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
    if (outPoints) std::copy(_points.begin(), _points.end(), outPoints);
}

Vec2 PhysicsShapePolygon::getCenter() {
    return getPolyonCenter(_points.data(), getPointsCount());
}

void PhysicsShapePolygon::updateScale() {
    // From the geometry as made, so that a scale of 0 on the way loses nothing; a mirroring scale
    // reverses the order so that the winding (and so every edge normal) stays outward.
    const std::size_t count = _originalPoints.size();
    for (std::size_t i = 0; i < count; ++i) {
        _points[i] = Vec2(_originalPoints[i].x * _newScaleX, _originalPoints[i].y * _newScaleY);
    }
    // The product tells a mirror from a half turn: (-1, 1) gives -1 and is reversed, while (-1,
    // -1) gives 1 and keeps its winding.
    if (_newScaleX * _newScaleY < 0.0f) std::reverse(_points.begin(), _points.end());
    std::vector<cpVect> verts = toChipmunkWinding(_points);
    cpPolyShapeSetVertsRaw(_cpShapes.front(), static_cast<int>(count), verts.data());
    reindex();
    PhysicsShape::updateScale();
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsShapeMaterial& material,
                                         const Vec2& offset) {
    auto* shape = new (std::nothrow) PhysicsShapeBox();
    return finish(shape, shape && shape->init(size, material, offset));
}

bool PhysicsShapeBox::init(const Size& size, const PhysicsShapeMaterial& material, const Vec2& offset) {
    _type = Type::BOX;
    const float w = size.width / 2.0f;
    const float h = size.height / 2.0f;
    // Clockwise from the lower left corner, as the polygon expects; `getSize` relies on this
    // order.
    const Vec2 points[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return PhysicsShapePolygon::init(points, 4, material, offset);
}

// For a 10 by 4 box, points 1 and 2 are (-5, 2) and (5, 2), giving width 10, and points 0 and 1
// give height 4. When a mirroring scale reverses the list, the same index pairs still span a
// horizontal and a vertical side.
Size PhysicsShapeBox::getSize() const {
    return Size(_points[1].distance(_points[2]), _points[0].distance(_points[1]));
}

// ---------------------------------------------------------------- edges

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsShapeMaterial& material, float border) {
    auto* shape = new (std::nothrow) PhysicsShapeEdgeSegment();
    return finish(shape, shape && shape->init(a, b, material, border));
}

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsShapeMaterial& material,
                                   float border) {
    if (!physics_detail::isFinite(a) || !physics_detail::isFinite(b) || !physics_detail::isFinite(border))
        return false;
    _type = Type::EDGESEGMENT;
    _originalA = a;
    _originalB = b;
    cpShape* shape = physics_detail::newSegmentShape(sharedStaticBody(), toCp(a), toCp(b), border);
    if (!shape) return false;
    addChipmunkShape(shape);
    // A segment has no area to take a mass from, so mass and moment are set directly instead of
    // through `initSolid`.
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

// In world coordinates, through the body that currently carries the segment, whereas `getCenter`
// stays in the body's own coordinates.
Vec2 PhysicsShapeEdgeSegment::getPointA() const {
    cpShape* shape = _cpShapes.front();
    return toVec2(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetA(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const {
    cpShape* shape = _cpShapes.front();
    return toVec2(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetB(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getCenter() {
    cpShape* shape = _cpShapes.front();
    return toVec2(cpvlerp(cpSegmentShapeGetA(shape), cpSegmentShapeGetB(shape), 0.5));
}

// Only the end points are scaled; the border keeps its thickness.
void PhysicsShapeEdgeSegment::updateScale() {
    cpSegmentShapeSetEndpoints(_cpShapes.front(), cpv(_originalA.x * _newScaleX, _originalA.y * _newScaleY),
                               cpv(_originalB.x * _newScaleX, _originalB.y * _newScaleY));
    reindex();
    PhysicsShape::updateScale();
}

// Makes one segment per pair of neighboring points. Four points give 4 segments when closed, the
// last from point 3 to (3 + 1) % 4 = 0, and 3 when open. With too few points no segment is made
// and the call still succeeds. If one cannot be made, those before it are already listed and are
// freed with the object.
bool PhysicsShape::initSegments(Type type, const Vec2* points, int count, bool closed,
                                const PhysicsShapeMaterial& material, float border) {
    if (!points || count < 0 || !physics_detail::isFinite(border)) return false;
    for (int i = 0; i < count; ++i) {
        if (!physics_detail::isFinite(points[i])) return false;
    }
    _type = type;
    _segmentsClosed = closed;
    _segmentPoints.assign(points, points + count);
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % count];
        cpShape* shape = physics_detail::newSegmentShape(sharedStaticBody(), toCp(a), toCp(b), border);
        if (!shape) return false;
        addChipmunkShape(shape);
    }
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

// Read back from Chipmunk, so the current scale is included. Each segment gives its start; an open
// chain also needs the end of its last segment, which a closed outline already has as its first
// point.
std::vector<Vec2> PhysicsShape::currentSegmentPoints() const {
    std::vector<Vec2> points;
    if (_cpShapes.empty()) return points;
    for (cpShape* shape : _cpShapes) points.push_back(toVec2(cpSegmentShapeGetA(shape)));
    if (!_segmentsClosed) points.push_back(toVec2(cpSegmentShapeGetB(_cpShapes.back())));
    return points;
}

// The buffer must have room for `segmentPointsCount()` points.
void PhysicsShape::segmentPoints(Vec2* outPoints) const {
    if (!outPoints) return;
    std::vector<Vec2> points = currentSegmentPoints();
    std::copy(points.begin(), points.end(), outPoints);
}

// Counted from the segments: 3 of them mean 3 points when closed and 4 when open. A chain created
// from a single point has no segment and reports 0.
int PhysicsShape::segmentPointsCount() const {
    if (_cpShapes.empty()) return 0;
    return static_cast<int>(_cpShapes.size()) + (_segmentsClosed ? 0 : 1);
}

// Treats the points as a closed polygon, even for an open chain; without points the result is
// zero.
Vec2 PhysicsShape::segmentsCenter() const {
    std::vector<Vec2> points = currentSegmentPoints();
    return getPolyonCenter(points.data(), static_cast<int>(points.size()));
}

// Pairs the points as `initSegments` did, so segment i keeps its place in the outline. With no
// points there are no segments either, and the remainder by `count` is never reached.
void PhysicsShape::rescaleSegments() {
    const std::size_t count = _segmentPoints.size();
    for (std::size_t i = 0; i < _cpShapes.size(); ++i) {
        const Vec2& a = _segmentPoints[i];
        const Vec2& b = _segmentPoints[(i + 1) % count];
        cpSegmentShapeSetEndpoints(_cpShapes[i], cpv(a.x * _newScaleX, a.y * _newScaleY),
                                   cpv(b.x * _newScaleX, b.y * _newScaleY));
    }
    reindex();
    PhysicsShape::updateScale();
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsShapeMaterial& material, float border) {
    auto* shape = new (std::nothrow) PhysicsShapeEdgePolygon();
    return finish(shape,
                  shape && shape->initSegments(Type::EDGEPOLYGON, points, count, true, material, border));
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsShapeMaterial& material,
                                                 float border, const Vec2& offset) {
    const float w = size.width / 2.0f;
    const float h = size.height / 2.0f;
    // The offset goes straight into the corners. They need only follow the outline in turn, since
    // each side becomes a segment of its own.
    const Vec2 corners[4] = {Vec2(offset.x - w, offset.y - h), Vec2(offset.x + w, offset.y - h),
                             Vec2(offset.x + w, offset.y + h), Vec2(offset.x - w, offset.y + h)};
    auto* shape = new (std::nothrow) PhysicsShapeEdgeBox();
    return finish(shape, shape && shape->initSegments(Type::EDGEBOX, corners, 4, true, material, border));
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count,
                                                     const PhysicsShapeMaterial& material, float border) {
    auto* shape = new (std::nothrow) PhysicsShapeEdgeChain();
    return finish(shape,
                  shape && shape->initSegments(Type::EDGECHAIN, points, count, false, material, border));
}

}  // namespace bolt
