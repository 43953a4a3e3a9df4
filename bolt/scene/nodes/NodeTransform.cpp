/*
 * Turns a node's position, scale, rotation, skew and anchor into the matrix that places it in its
 * parent, then derives inverses, world transforms, culling boxes and point conversions from it.
 * The property setters store a value and mark the transform dirty; the matrix is built and cached
 * when getNodeToParentTransform next runs. Uncommon values live in the RareState record, and flags
 * on the node tell readers whether to look there or answer with a default. The cache works alike:
 * a flat matrix is six floats in the node, another is kept whole in the record. World transforms
 * are multiplied up the parent chain at each call.
 */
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

// Bit for bit the default: a negative zero is a value of its own and keeps its record.
inline bool isDefault(float value, float defaultValue) {
    // The comparison alone would take -0.0f for 0.0f, hence the sign test. A NaN equals nothing,
    // so it is never a default.
    return value == defaultValue && std::signbit(value) == std::signbit(defaultValue);
}

// The sine and cosine of a zero angle are exact; most nodes turn about one axis at most.
float sineOf(float angle) {
    // Handing back the angle itself, not a literal zero, keeps the sign of a negative zero, as
    // std::sin does.
    return angle == 0.0f ? angle : std::sin(angle);
}

float cosineOf(float angle) {
    return angle == 0.0f ? 1.0f : std::cos(angle);
}
}  // namespace node_transform_detail

// ---- values that live in the record when set ----

void Node::refreshPlacementInRecord() {
    using node_transform_detail::isDefault;
    const RareState* rare = _rare.get();
    // Must run after a write to one of these five fields: the getters and the matrix builder trust
    // this flag and skip the record while it is false. A record that exists for another reason,
    // such as a name, leaves it false.
    _placementInRecord = rare && !(isDefault(rare->skewX, 0.0f) && isDefault(rare->skewY, 0.0f) &&
                                   isDefault(rare->scaleZ, 1.0f) && isDefault(rare->rotationX, 0.0f) &&
                                   isDefault(rare->rotationY, 0.0f));
}

float Node::getSkewX() const {
    return _placementInRecord ? _rare->skewX : 0.0f;
}

float Node::getSkewY() const {
    return _placementInRecord ? _rare->skewY : 0.0f;
}

float Node::getScaleZ() const {
    // While Z follows X the record is not consulted: after setScale(2) this answers 2 with no
    // record made.
    if (_scaleZFollowsX) return _scaleX;
    return _placementInRecord ? _rare->scaleZ : 1.0f;
}

float Node::rotationAboutX() const {
    return _placementInRecord ? _rare->rotationX : 0.0f;
}

float Node::rotationAboutY() const {
    return _placementInRecord ? _rare->rotationY : 0.0f;
}

void Node::storeScaleZ(float scaleZ) {
    // Cleared before the early return, so that a node without a record answers the default of 1
    // instead of its X scale. Once a record exists even a 1 has to be written, because the field
    // may hold an older value.
    _scaleZFollowsX = false;
    if (!_rare && node_transform_detail::isDefault(scaleZ, 1.0f)) return;
    rareState().scaleZ = scaleZ;
    refreshPlacementInRecord();
}

void Node::detachScaleZ(float newScaleX) {
    // Has to be called before _scaleX is overwritten, since it freezes the old X scale as the Z
    // scale. After setScale(2), setScaleX(3) comes through here and Z stays at 2.
    if (!_scaleZFollowsX) return;
    // The same bits leave nothing to tell apart.
    if (newScaleX == _scaleX && std::signbit(newScaleX) == std::signbit(_scaleX)) return;
    storeScaleZ(_scaleX);
}

void Node::notifyPhysics() {
    // _rare is dereferenced below without a check, so _hasPhysicsBody may be true only while the
    // record exists. Nothing is reported while readingBody is set.
    if (!_hasPhysicsBody || node_physics_sync::readingBody) return;
    const PhysicsHooks& hooks = physicsHooks();
    // Either hook may be unset and the body may be in no world; in each case there is nothing to
    // mark stale.
    PhysicsWorld* world = hooks.getWorld ? hooks.getWorld(_rare->physicsBody) : nullptr;
    if (world && hooks.setTransformsStale) hooks.setTransformsStale(world);
}

// ---- position ----

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    // Setting the coordinates the node already has is a no-op: no dirty mark, no physics notice,
    // and normalized positioning stays as it was. A real change turns normalized positioning off.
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
    // Z and the X/Y pair go through their own setters, so each part keeps its own early return and
    // only a change in X or Y reaches physics.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    const Vec2& current = getNormalizedPosition();
    if (position.x == current.x && position.y == current.y) return;
    // _position is not computed here. The value is stored and the two flags below record that it
    // is in use and still to be applied; a later setPosition to other coordinates clears the first
    // of them.
    rareState().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
    notifyPhysics();
}

// ---- scale ----

void Node::setScaleX(float scaleX) {
    if (scaleX == _scaleX) return;
    // Must come before the assignment: a Z scale that follows X would otherwise change along with
    // it.
    detachScaleZ(scaleX);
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
    // An equal value leaves Z following X, which loses nothing: after setScale(2) and
    // setScaleZ(2), a later setScaleX(3) still freezes Z at 2 through detachScaleZ.
    if (scaleZ == getScaleZ()) return;
    storeScaleZ(scaleZ);
    markTransformDirty();
}

void Node::setScale(float scale) {
    // Z is part of the test because it can differ from the other two: with X and Y at 2 and Z
    // detached at 1, setScale(2) still has work to do.
    if (_scaleX == scale && _scaleY == scale && getScaleZ() == scale) return;
    _scaleX = _scaleY = scale;
    // Scaled sprites are common: the Z scale reads the X scale rather than needing the record.
    if (_rare) _rare->scaleZ = 1.0f;
    // From here Z is read from _scaleX. The record's own Z scale went back to 1 above so that a
    // leftover value does not keep _placementInRecord true after the refresh.
    _scaleZFollowsX = true;
    refreshPlacementInRecord();
    markTransformDirty();
    notifyPhysics();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    // When only Y changes, detachScaleZ sees the same X bits and leaves Z following X.
    detachScaleZ(scaleX);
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
    // rotationQuat prefers a quaternion held in the record over the angles, so the angle setters
    // finish with this call once the new angles are in place.
    rotationQuatFollowsAngles();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    // Once the two Z parts differ, the derived quaternion leaves Z out and
    // getNodeToParentTransform applies both parts as a rotation-skew instead.
    _rotationZ_X = rotationX;
    markTransformDirty();
    rotationQuatFollowsAngles();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
    rotationQuatFollowsAngles();
}

void Node::setRotation3D(const Vec3& rotation) {
    const float rotationX = rotationAboutX();
    const float rotationY = rotationAboutY();
    if (rotationX == rotation.x && rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    markTransformDirty();
    setRotationAboutXY(rotation.x, rotation.y);
    _rotationZ_X = _rotationZ_Y = rotation.z;
    rotationQuatFollowsAngles();
}

void Node::setRotationQuat(const Quaternion& quat) {
    // Kept as given, not made again from the angles it gives. The identity, bit for bit, is what an
    // unrotated node answers already and needs no record.
    const Quaternion identity;
    const bool isIdentity = node_transform_detail::isDefault(quat.x, identity.x) &&
                            node_transform_detail::isDefault(quat.y, identity.y) &&
                            node_transform_detail::isDefault(quat.z, identity.z) &&
                            node_transform_detail::isDefault(quat.w, identity.w);
    if (isIdentity) {
        _rotationQuatInRecord = false;
    } else {
        rareState().rotationQuat = quat;
        _rotationQuatInRecord = true;
    }
    // The explicit value is now either in the record or the identity that rotationQuat falls back
    // on, so it must not be derived from the angles.
    _rotationQuatDerived = false;
    // Brings the angles into line so that the angle getters agree with the quaternion. It writes
    // them directly, without rotationQuatFollowsAngles, which leaves the quaternion as given.
    rebuildRotationFromQuat(quat);
    markTransformDirty();
}

Quaternion Node::getRotationQuat() const {
    return rotationQuat();
}

Quaternion Node::rotationQuat() const {
    // The order matters: an explicit quaternion wins, then one derived from the angles, then the
    // identity.
    if (_rotationQuatInRecord) return _rare->rotationQuat;
    if (_rotationQuatDerived) return rotationQuatFromEulerAngles();
    return Quaternion();
}

Vec3 Node::getRotation3D() const {
    return Vec3(rotationAboutX(), rotationAboutY(), _rotationZ_X);
}

const Vec2& Node::getNormalizedPosition() const {
    return _rare ? _rare->normalizedPosition : Vec2::ZERO;
}

void Node::setRotationAboutXY(float rotationX, float rotationY) {
    // Flat nodes keep both at zero and need no record for them.
    if (rotationX == 0.0f && rotationY == 0.0f && !_rare) return;
    // With a record present zeros are written too, since they may replace angles set earlier.
    RareState& rare = rareState();
    rare.rotationX = rotationX;
    rare.rotationY = rotationY;
    refreshPlacementInRecord();
}

// Made when asked for rather than kept: the angles never change without the quaternion following
// them (or being set explicitly), so this is the value a stored one would hold.
Quaternion Node::rotationQuatFromEulerAngles() const {
    using node_transform_detail::cosineOf;
    using node_transform_detail::kRadiansPerDegree;
    using node_transform_detail::sineOf;
    // The Z rotation belongs to the quaternion only while both of its parts agree; otherwise it is
    // applied as a rotation-skew when the matrix is built.
    const float rotationX = rotationAboutX();
    const float rotationY = rotationAboutY();
    const float halfX = rotationX * kRadiansPerDegree * 0.5f;
    const float halfY = rotationY * kRadiansPerDegree * 0.5f;
    // The sign flips because a positive Z rotation on a node turns clockwise, while the quaternion
    // counts counterclockwise. A Z rotation of 90 alone gives a half angle of -45 degrees and the
    // quaternion (0, 0, -0.707, 0.707).
    const float halfZ = (_rotationZ_X == _rotationZ_Y) ? -_rotationZ_X * kRadiansPerDegree * 0.5f : 0.0f;
    const float sX = sineOf(halfX), cX = cosineOf(halfX);
    const float sY = sineOf(halfY), cY = cosineOf(halfY);
    const float sZ = sineOf(halfZ), cZ = cosineOf(halfZ);
    Quaternion quat;
    quat.x = sX * cY * cZ - cX * sY * sZ;
    quat.y = cX * sY * cZ + sX * cY * sZ;
    quat.z = cX * cY * sZ - sX * sY * cZ;
    quat.w = cX * cY * cZ + sX * sY * sZ;
    return quat;
}

void Node::rebuildRotationFromQuat(const Quaternion& quat) {
    using node_transform_detail::kDegreesPerRadian;
    // The reverse of rotationQuatFromEulerAngles: (0, 0, -0.707, 0.707) gives an arctangent of -90
    // degrees, negated to a Z rotation of 90.
    const float x = quat.x, y = quat.y, z = quat.z, w = quat.w;
    const float rotationX =
        std::atan2(2.0f * (x * w + y * z), 1.0f - 2.0f * (x * x + y * y)) * kDegreesPerRadian;
    // Rounding can push the sine just past 1; clamped so a quarter turn never reads as NaN.
    const float sinY = std::max(-1.0f, std::min(1.0f, 2.0f * (y * w - x * z)));
    // The arcsine keeps Y within -90 to 90, so angles need not come back as they went in: the
    // quaternion for 120 degrees about Y, (0, 0.866, 0, 0.5), reads as (180, 60, -180), which is
    // the same orientation.
    setRotationAboutXY(rotationX, std::asin(sinY) * kDegreesPerRadian);
    // The two-argument arctangent keeps turns beyond a quarter on the right side.
    _rotationZ_X = -std::atan2(2.0f * (z * w + x * y), 1.0f - 2.0f * (y * y + z * z)) * kDegreesPerRadian;
    // Equal parts keep the Z rotation inside the quaternion, so the matrix builder adds no
    // rotation-skew.
    _rotationZ_Y = _rotationZ_X;
}

// ---- skew, anchor, size, visibility ----

// A value other than the current one is either not the default (the record is needed) or
// replaces one that was not (the record exists).
void Node::setSkewX(float skewX) {
    if (skewX == getSkewX()) return;
    rareState().skewX = skewX;
    refreshPlacementInRecord();
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (skewY == getSkewY()) return;
    rareState().skewY = skewY;
    refreshPlacementInRecord();
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    // A body is always centred on its node.
    if (_hasPhysicsBody && !(anchorPoint.x == 0.5f && anchorPoint.y == 0.5f)) return;
    if (anchorPoint.x == _anchorPoint.x && anchorPoint.y == _anchorPoint.y) return;
    _anchorPoint = anchorPoint;
    // The matrix builder reads the anchor in points, so this product is refreshed here and in
    // setContentSize. A 200 by 100 node anchored at (0.5, 0.5) gets (100, 50).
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

Mat4 Node::getNodeToParentTransform() const {
    // Const, yet it fills the cache: the first call after a change does the work and later ones
    // return the stored matrix.
    if (!_transformDirty) return cachedNodeToParentTransform();
    using node_transform_detail::kRadiansPerDegree;

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    const float ax = _anchorPointInPoints.x;
    const float ay = _anchorPointInPoints.y;
    const bool hasAnchor = !(ax == 0.0f && ay == 0.0f);

    if (_ignoreAnchorPointForPosition) {
        // Cancels the anchor offset taken off below, so that in an unrotated, unscaled node the
        // position places the lower left corner and not the anchor.
        x += ax;
        y += ay;
    }
    // A flat node reads nothing from its record here.
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleZ = _scaleZFollowsX ? _scaleX : 1.0f;
    if (_placementInRecord) {
        skewX = _rare->skewX;
        skewY = _rare->skewY;
        if (!_scaleZFollowsX) scaleZ = _rare->scaleZ;
    }
    const bool needsSkew = skewX != 0.0f || skewY != 0.0f;
    const Vec2 scaledAnchor(ax * _scaleX, ay * _scaleY);
    // With a position of (100, 100), an anchor of (100, 50) points and a scale of 2, x and y
    // become -100 and 0: the corner's place, which puts the anchor at (100, 100). With a skew the
    // anchor is subtracted after the skew instead, as the skew moves it.
    if (!needsSkew && hasAnchor) {
        x -= scaledAnchor.x;
        y -= scaledAnchor.y;
    }

    Mat4 translation;
    Mat4::createTranslation(x + scaledAnchor.x, y + scaledAnchor.y, z, &translation);
    Mat4 m;
    Mat4::createRotation(rotationQuat(), &m);

    // Equal parts are already in the quaternion; unequal ones were left out of it, so nothing is
    // applied twice. With X at 0 and Y at 30, the X axis (1, 0) becomes (0.866, -0.5) and the Y
    // axis stays put.
    if (_rotationZ_X != _rotationZ_Y) {
        const float radiansX = -_rotationZ_X * kRadiansPerDegree;
        const float radiansY = -_rotationZ_Y * kRadiansPerDegree;
        const float cx = std::cos(radiansX), snx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sny = std::sin(radiansY);
        for (int first : {0, 4, 8}) {
            // Both rows are computed from the old pair, so it is copied before the first is
            // overwritten.
            const float a = m.m[first];
            const float b = m.m[first + 1];
            m.m[first] = cy * a - snx * b;
            m.m[first + 1] = sny * a + cx * b;
        }
    }

    // Together with the shift back below, this makes the rotation turn about the scaled anchor and
    // not about the node's corner.
    m = translation * m;
    Mat4 back;
    Mat4::createTranslation(-scaledAnchor.x, -scaledAnchor.y, 0.0f, &back);
    m = m * back;

    // Scaling a column is the same as multiplying by a scale matrix on the right. The translation
    // column needs no scaling, because the shifts above used the already scaled anchor.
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
    if (scaleZ != 1.0f) {
        m.m[8] *= scaleZ;
        m.m[9] *= scaleZ;
        m.m[10] *= scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        // Only two entries are set, which relies on a new Mat4 being the identity. A skewX of 45
        // puts 1 in m[4], so the point (0, 10) moves to (10, 10).
        skew.m[1] = std::tan(skewY * kRadiansPerDegree);
        skew.m[4] = std::tan(skewX * kRadiansPerDegree);
        m = m * skew;
        if (hasAnchor) {
            // The anchor is carried through the scaled, rotated and skewed axes before it is
            // subtracted, which is why this waits until the skew is in the matrix.
            m.m[12] += -(m.m[0] * ax) - (m.m[4] * ay);
            m.m[13] += -(m.m[1] * ax) - (m.m[5] * ay);
        }
    }

    // Multiplied on the right, so it acts on the node's points before the node's own placement
    // does. The flag is raised only after a setter has made the record.
    if (_useAdditionalTransform) m = m * _rare->additionalTransform;

    cacheNodeToParentTransform(m, scaleZ);
    _transformDirty = false;
    return m;
}

Mat4 Node::cachedNodeToParentTransform() const {
    // The flat form stores neither the Z scale nor the Z position but reads them live, so a change
    // to either has to mark the transform dirty. The other entries come from the identity a new
    // Mat4 holds.
    if (_transformInRecord) return _rare->transform;
    Mat4 m;
    m.m[0] = _flatTransform.a;
    m.m[1] = _flatTransform.b;
    m.m[4] = _flatTransform.c;
    m.m[5] = _flatTransform.d;
    m.m[12] = _flatTransform.tx;
    m.m[13] = _flatTransform.ty;
    m.m[10] = getScaleZ();
    m.m[14] = _positionZ;
    // The identity has positive zeros here; the flags put back the signs the computed matrix had.
    if (_negativeZeroM2) m.m[2] = -0.0f;
    if (_negativeZeroM6) m.m[6] = -0.0f;
    if (_negativeZeroM8) m.m[8] = -0.0f;
    if (_negativeZeroM9) m.m[9] = -0.0f;
    return m;
}

void Node::cacheNodeToParentTransform(const Mat4& transform, float scaleZ) const {
    using node_transform_detail::isDefault;
    // A node scaled by 2 and turned about Z has m[10] equal to its Z scale and stays flat. One
    // turned 45 degrees about X has nonzero m[6] and m[9] and is kept whole.
    const float* m = transform.m;
    // Compared bit for bit, so that the matrix built again is the one computed: a NaN, an infinity
    // or a zero of the wrong sign where a flat matrix has its constants keeps the whole matrix.
    const bool flat = m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && isDefault(m[3], 0.0f) &&
                      isDefault(m[7], 0.0f) && isDefault(m[11], 0.0f) && isDefault(m[15], 1.0f) &&
                      isDefault(m[10], scaleZ) && isDefault(m[14], _positionZ);
    _transformInRecord = !flat;
    if (!flat) {
        rareState().transform = transform;
        return;
    }
    _flatTransform.a = m[0];
    _flatTransform.b = m[1];
    _flatTransform.c = m[4];
    _flatTransform.d = m[5];
    _flatTransform.tx = m[12];
    _flatTransform.ty = m[13];
    _negativeZeroM2 = std::signbit(m[2]);
    _negativeZeroM6 = std::signbit(m[6]);
    _negativeZeroM8 = std::signbit(m[8]);
    _negativeZeroM9 = std::signbit(m[9]);
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    // The node's position, scale and rotation are left alone, so this matrix lasts until something
    // marks the transform dirty; the next request then rebuilds it from those properties. The Z
    // scale is passed because the flat form reads m[10] back from it.
    cacheNodeToParentTransform(transform, getScaleZ());
    _transformDirty = false;
    _transformUpdated = true;
    if (_parent) _parent->_childMoved = true;
    // The cached inverse belongs to the matrix just replaced.
    _inverseDirty = true;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform t;
    matrixToAffineTransform(getNodeToParentTransform().m, &t);
    return t;
}

const Mat4& Node::getParentToNodeTransform() const {
    // The inverse is kept only in the record, so the first call creates one. The returned
    // reference points into it: copy the matrix if the node may change while it is in use.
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
    // Each parent is multiplied on the left, so a point passes through the nearest parent first
    // and the root last.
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
        // Null only switches the extra matrix off; the stored one stays in the record unused.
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

bool Node::getCullingBox(Rect* box) const {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // Phrased as a negation so that a NaN size also gives no box. The box is written only when the
    // result is true.
    if (!(w > 0.0f && h > 0.0f)) return false;
    // Run for every child of a long list when its boxes are gathered: read from the cached flat
    // placement rather than building the matrix.
    if (_transformDirty) getNodeToParentTransform();
    // A matrix kept whole moves the node off its parent's plane or projects it.
    if (_transformInRecord || _positionZ != 0.0f) return false;
    const AffineTransform& t = _flatTransform;
    // These are the content's two edges as seen by the parent; each corner is the translation plus
    // neither, one or both. Adding just the negative parts gives the minimum, and the absolute
    // values add up to the size. A 100 by 50 node turned 90 degrees has edges (0, -100) and (50,
    // 0): its box starts 100 below the translation and measures 50 by 100.
    const float ax = t.a * w, bx = t.b * w, cy = t.c * h, dy = t.d * h;
    const float minX = t.tx + std::min(ax, 0.0f) + std::min(cy, 0.0f);
    const float minY = t.ty + std::min(bx, 0.0f) + std::min(dy, 0.0f);
    box->origin.set(minX, minY);
    box->size.setSize(std::fabs(ax) + std::fabs(cy), std::fabs(bx) + std::fabs(dy));
    return true;
}

bool Node::isBoxOutside(const Rect& area) const {
    Rect box;
    // Without a box the node counts as not outside, so uncertainty never culls it. The comparisons
    // are strict: a box that just touches the area also stays.
    if (!getCullingBox(&box)) return false;
    // A NaN anywhere keeps the node drawn.
    return box.getMaxX() < area.getMinX() || box.getMinX() > area.getMaxX() ||
           box.getMaxY() < area.getMinY() || box.getMinY() > area.getMaxY();
}

// ---- points ----

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // Walks up the parents and inverts a matrix at each call; to convert many points, fetch
    // getWorldToNodeTransform once.
    return applyTransformToPoint(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return applyTransformToPoint(nodePoint, getNodeToWorldTransform());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measured from the anchor instead of the corner: in a 200 by 100 node anchored at its centre,
    // the corner reads (-100, -50).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The anchor is added before the transform, while the point is still in the node's own units.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    // A null touch gives the zero point, which a caller cannot tell from a touch exactly at the
    // node's origin.
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

}  // namespace bolt
