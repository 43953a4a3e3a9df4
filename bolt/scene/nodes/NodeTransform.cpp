#include <algorithm>
#include <cmath>

#include "bolt/director/events/Touch.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeRareState.h"
#include "bolt/scene/nodes/PhysicsHooks.h"

namespace bolt {

namespace node_transform_detail {
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace node_transform_detail

void Node::notifyPhysics() {
    if (!_hasPhysicsBody) return;
    const PhysicsHooks& hooks = physicsHooks();
    PhysicsWorld* world = hooks.getWorld ? hooks.getWorld(_rare->physicsBody) : nullptr;
    if (world && hooks.setTransformsStale) hooks.setTransformsStale(world);
}

// ---- position ----

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    _usingNormalizedPosition = false;
    notifyPhysics();
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

void Node::setPositionZ(float positionZ) {
    if (positionZ == _positionZ) return;
    markTransformDirty();
    _positionZ = positionZ;
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    const Vec2& current = getNormalizedPosition();
    if (position.x == current.x && position.y == current.y) return;
    rareState().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
    notifyPhysics();
}

// ---- scale ----

void Node::setScaleX(float scaleX) {
    if (scaleX == _scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
    notifyPhysics();
}

void Node::setScaleY(float scaleY) {
    if (scaleY == _scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
    notifyPhysics();
}

void Node::setScaleZ(float scaleZ) {
    if (scaleZ == _scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    notifyPhysics();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    notifyPhysics();
}

// ---- rotation ----

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    notifyPhysics();
    rebuildRotationQuat();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    _rotationZ_X = rotationX;
    markTransformDirty();
    rebuildRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
    rebuildRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    const float rotationX = _rare ? _rare->rotationX : 0.0f;
    const float rotationY = _rare ? _rare->rotationY : 0.0f;
    if (rotationX == rotation.x && rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    markTransformDirty();
    setRotationAboutXY(rotation.x, rotation.y);
    _rotationZ_X = _rotationZ_Y = rotation.z;
    rebuildRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    rebuildRotationFromQuat();
    markTransformDirty();
}

Vec3 Node::getRotation3D() const {
    return _rare ? Vec3(_rare->rotationX, _rare->rotationY, _rotationZ_X) : Vec3(0.0f, 0.0f, _rotationZ_X);
}

const Vec2& Node::getNormalizedPosition() const {
    return _rare ? _rare->normalizedPosition : Vec2::ZERO;
}

void Node::setRotationAboutXY(float rotationX, float rotationY) {
    // Flat nodes keep both at zero and need no record for them.
    if (rotationX == 0.0f && rotationY == 0.0f && !_rare) return;
    RareState& rare = rareState();
    rare.rotationX = rotationX;
    rare.rotationY = rotationY;
}

void Node::rebuildRotationQuat() {
    using node_transform_detail::kRadiansPerDegree;
    // The Z rotation belongs to the quaternion only while both of its parts agree; otherwise it is
    // applied as a rotation-skew when the matrix is built.
    const float rotationX = _rare ? _rare->rotationX : 0.0f;
    const float rotationY = _rare ? _rare->rotationY : 0.0f;
    const float halfX = rotationX * kRadiansPerDegree * 0.5f;
    const float halfY = rotationY * kRadiansPerDegree * 0.5f;
    const float halfZ = (_rotationZ_X == _rotationZ_Y) ? -_rotationZ_X * kRadiansPerDegree * 0.5f : 0.0f;
    const float sX = std::sin(halfX), cX = std::cos(halfX);
    const float sY = std::sin(halfY), cY = std::cos(halfY);
    const float sZ = std::sin(halfZ), cZ = std::cos(halfZ);
    _rotationQuat.x = sX * cY * cZ - cX * sY * sZ;
    _rotationQuat.y = cX * sY * cZ + sX * cY * sZ;
    _rotationQuat.z = cX * cY * sZ - sX * sY * cZ;
    _rotationQuat.w = cX * cY * cZ + sX * sY * sZ;
}

void Node::rebuildRotationFromQuat() {
    using node_transform_detail::kDegreesPerRadian;
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    const float rotationX =
        std::atan2(2.0f * (x * w + y * z), 1.0f - 2.0f * (x * x + y * y)) * kDegreesPerRadian;
    // Rounding can push the sine just past 1; clamped so a quarter turn never reads as NaN.
    const float sinY = std::max(-1.0f, std::min(1.0f, 2.0f * (y * w - x * z)));
    setRotationAboutXY(rotationX, std::asin(sinY) * kDegreesPerRadian);
    // The two-argument arctangent keeps turns beyond a quarter on the right side.
    _rotationZ_X = -std::atan2(2.0f * (z * w + x * y), 1.0f - 2.0f * (y * y + z * z)) * kDegreesPerRadian;
    _rotationZ_Y = _rotationZ_X;
}

// ---- skew, anchor, size, visibility ----

void Node::setSkewX(float skewX) {
    if (skewX == _skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (skewY == _skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    // A body is always centred on its node.
    if (_hasPhysicsBody && !(anchorPoint.x == 0.5f && anchorPoint.y == 0.5f)) return;
    if (anchorPoint.x == _anchorPoint.x && anchorPoint.y == _anchorPoint.y) return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.width == _contentSize.width && contentSize.height == _contentSize.height) return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    if (_visible) markTransformDirty();
}

// ---- matrices ----

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    using node_transform_detail::kRadiansPerDegree;

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    const float ax = _anchorPointInPoints.x;
    const float ay = _anchorPointInPoints.y;
    const bool hasAnchor = !(ax == 0.0f && ay == 0.0f);

    if (_ignoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const Vec2 scaledAnchor(ax * _scaleX, ay * _scaleY);
    if (!needsSkew && hasAnchor) {
        x -= scaledAnchor.x;
        y -= scaledAnchor.y;
    }

    Mat4 translation;
    Mat4::createTranslation(x + scaledAnchor.x, y + scaledAnchor.y, z, &translation);
    Mat4 m;
    Mat4::createRotation(_rotationQuat, &m);

    if (_rotationZ_X != _rotationZ_Y) {
        const float radiansX = -_rotationZ_X * kRadiansPerDegree;
        const float radiansY = -_rotationZ_Y * kRadiansPerDegree;
        const float cx = std::cos(radiansX), snx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sny = std::sin(radiansY);
        for (int first : {0, 4, 8}) {
            const float a = m.m[first];
            const float b = m.m[first + 1];
            m.m[first] = cy * a - snx * b;
            m.m[first + 1] = sny * a + cx * b;
        }
    }

    m = translation * m;
    Mat4 back;
    Mat4::createTranslation(-scaledAnchor.x, -scaledAnchor.y, 0.0f, &back);
    m = m * back;

    if (_scaleX != 1.0f) {
        m.m[0] *= _scaleX;
        m.m[1] *= _scaleX;
        m.m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m.m[4] *= _scaleY;
        m.m[5] *= _scaleY;
        m.m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m.m[8] *= _scaleZ;
        m.m[9] *= _scaleZ;
        m.m[10] *= _scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(_skewY * kRadiansPerDegree);
        skew.m[4] = std::tan(_skewX * kRadiansPerDegree);
        m = m * skew;
        if (hasAnchor) {
            m.m[12] += -(m.m[0] * ax) - (m.m[4] * ay);
            m.m[13] += -(m.m[1] * ax) - (m.m[5] * ay);
        }
    }

    if (_useAdditionalTransform) m = m * _rare->additionalTransform;

    _transform = m;
    _transformDirty = false;
    return _transform;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    // The cached inverse belongs to the matrix just replaced.
    _inverseDirty = true;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform t;
    matrixToAffineTransform(getNodeToParentTransform().m, &t);
    return t;
}

const Mat4& Node::getParentToNodeTransform() const {
    RareState& rare = rareState();
    if (_inverseDirty) {
        rare.inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return rare.inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform t;
    matrixToAffineTransform(getParentToNodeTransform().m, &t);
    return t;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p; p = p->_parent)
        t = concatAffineTransforms(t, p->getNodeToParentAffineTransform());
    return t;
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertAffineTransform(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform) {
        rareState().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    affineTransformToMatrix(additionalTransform, rareState().additionalTransform.m);
    _useAdditionalTransform = true;
    markTransformDirty();
}

Rect Node::getBoundingBox() const {
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return applyAffineTransformToRect(rect, getNodeToParentAffineTransform());
}

// ---- points ----

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return applyTransformToPoint(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return applyTransformToPoint(nodePoint, getNodeToWorldTransform());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

}  // namespace bolt
