#include "bolt/physics/PhysicsDebugDraw.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/physics/PhysicsJoint.h"
#include "bolt/physics/PhysicsShape.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/physics/detail/PhysicsHelper.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"

namespace bolt {
namespace {

using physics_detail::toVec2;

const Color4F kShapeFill(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kShapeOutline(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kJointLine(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kJointPoint(0.0f, 1.0f, 0.0f, 1.0f);

constexpr int kCircleSegments = 12;
constexpr float kJointLineRadius = 1.0f;
constexpr float kJointPointRadius = 2.0f;
constexpr float kBorderWidth = 1.0f;

// A point fixed to a body, in world coordinates: the body's position plus the anchor turned by the
// body's rotation.
Vec2 anchorOnBody(const cpBody* body, const cpVect& anchor) {
    return toVec2(cpvadd(cpBodyGetPosition(body), cpvrotate(anchor, cpBodyGetRotation(body))));
}

}  // namespace

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {
    _drawNode = DrawNode::create();
    if (!_drawNode) return;
    // Kept alive by this object too: whatever the scene does with its children, the node stays
    // valid until the debug drawing ends.
    _drawNode->retain();
    _world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    // Scripts reach the drawing through the world: their handle dies with it.
    forgetScriptHandles(this);
    if (!_drawNode) return;
    // Only let go of here: the world goes with its scene, and a removal would run the node's exit
    // and cleanup handlers on a scene already being destroyed. The scene lets go of the node as of
    // its other children (setDebugDrawMask(0) takes it out while the scene is whole); one that
    // only its actions would keep goes all the same.
    if (_drawNode->getParent() == &_world.getScene()) _drawNode->stopAllActions();
    _drawNode->release();
    _drawNode = nullptr;
}

bool PhysicsDebugDraw::begin() {
    if (!_drawNode) return false;
    // A scene that dropped its children took the node with them: it goes back in. In a running
    // scene that runs the node's enter handler, which may end the drawing (setDebugDrawMask(0)
    // deletes it) or let go of the scene: the node and the scene are held across it.
    if (!_drawNode->getParent()) {
        const std::weak_ptr<int> alive(_alive);
        const RefPtr<DrawNode> node(_drawNode);
        const RefPtr<Scene> scene(&_world.getScene());
        scene->addChild(node.get());
        if (alive.expired()) return false;
    }
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::end() {}

void PhysicsDebugDraw::drawContact() {}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    if (!_drawNode) return;
    for (const cpShape* cp : shape.getChipmunkShapes()) {
        if (!cp || !cp->klass) continue;
        switch (cp->klass->type) {
            case CP_CIRCLE_SHAPE: {
                // The offset is added unturned, as the shape's own centre.
                const cpBody* body = cpShapeGetBody(cp);
                if (!body) break;
                const cpVect center = cpvadd(cpBodyGetPosition(body), cpCircleShapeGetOffset(cp));
                const double radius = cpCircleShapeGetRadius(cp);
                Vec2 points[kCircleSegments];
                for (int i = 0; i < kCircleSegments; ++i) {
                    const double angle = static_cast<double>(i) * M_PI / kCircleSegments * 2.0;
                    points[i] = Vec2(static_cast<float>(center.x + radius * std::cos(angle)),
                                     static_cast<float>(center.y + radius * std::sin(angle)));
                }
                _drawNode->drawPolygon(points, kCircleSegments, kShapeFill, kBorderWidth, kShapeOutline);
                break;
            }
            case CP_SEGMENT_SHAPE: {
                const auto* segment = reinterpret_cast<const cpSegmentShape*>(cp);
                const float radius = segment->r == 0.0 ? 1.0f : static_cast<float>(segment->r);
                _drawNode->drawSegment(toVec2(segment->ta), toVec2(segment->tb), radius, kShapeOutline);
                break;
            }
            case CP_POLY_SHAPE: {
                // The transformed vertices come first in the plane array.
                const auto* poly = reinterpret_cast<const cpPolyShape*>(cp);
                if (poly->count <= 0 || !poly->planes) break;
                std::vector<Vec2> vertices(static_cast<size_t>(poly->count));
                for (int i = 0; i < poly->count; ++i) vertices[static_cast<size_t>(i)] = toVec2(poly->planes[i].v0);
                _drawNode->drawPolygon(vertices.data(), poly->count, kShapeFill, kBorderWidth, kShapeOutline);
                break;
            }
            default:
                break;
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    if (!_drawNode) return;
    for (const cpConstraint* constraint : joint.getChipmunkConstraints()) {
        if (!constraint) continue;
        const cpBody* a = cpConstraintGetBodyA(constraint);
        const cpBody* b = cpConstraintGetBodyB(constraint);
        if (!a || !b) continue;
        cpVect anchorA, anchorB;
        if (cpConstraintIsPinJoint(constraint)) {
            anchorA = cpPinJointGetAnchorA(constraint);
            anchorB = cpPinJointGetAnchorB(constraint);
        } else if (cpConstraintIsSlideJoint(constraint)) {
            anchorA = cpSlideJointGetAnchorA(constraint);
            anchorB = cpSlideJointGetAnchorB(constraint);
        } else if (cpConstraintIsDampedSpring(constraint)) {
            anchorA = cpDampedSpringGetAnchorA(constraint);
            anchorB = cpDampedSpringGetAnchorB(constraint);
        } else if (cpConstraintIsPivotJoint(constraint)) {
            _drawNode->drawDot(anchorOnBody(a, cpPivotJointGetAnchorA(constraint)), kJointPointRadius, kJointPoint);
            _drawNode->drawDot(anchorOnBody(b, cpPivotJointGetAnchorB(constraint)), kJointPointRadius, kJointPoint);
            continue;
        } else if (cpConstraintIsGrooveJoint(constraint)) {
            _drawNode->drawSegment(anchorOnBody(a, cpGrooveJointGetGrooveA(constraint)),
                                   anchorOnBody(a, cpGrooveJointGetGrooveB(constraint)), kJointLineRadius,
                                   kJointLine);
            _drawNode->drawDot(anchorOnBody(b, cpGrooveJointGetAnchorB(constraint)), kJointPointRadius, kJointPoint);
            continue;
        } else {
            // Gears, rotary springs and limits, ratchets and motors have no place to show.
            continue;
        }
        const Vec2 from = anchorOnBody(a, anchorA);
        const Vec2 to = anchorOnBody(b, anchorB);
        _drawNode->drawSegment(from, to, kJointLineRadius, kJointLine);
        _drawNode->drawDot(from, kJointPointRadius, kJointPoint);
        _drawNode->drawDot(to, kJointPointRadius, kJointPoint);
    }
}

}  // namespace bolt
