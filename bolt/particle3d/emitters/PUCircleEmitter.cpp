/*
 * Places particles on a circle, either at random angles or by walking a stored angle forward one
 * step per particle, and can point each one outward from the centre. The position step has to run
 * before the direction step, because it leaves the cosine and sine in _circleX and _circleZ for
 * the outward direction. The normal is turned into a rotation once, when it is set, and both steps
 * apply it.
 */
#include "bolt/particle3d/emitters/PUCircleEmitter.h"

#include <cmath>
#include <new>

#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

namespace pu_circle_emitter_detail {
constexpr double kTwoPiDouble = 6.283185307179586;
constexpr float kTwoPi = 6.2831853f;
}  // namespace pu_circle_emitter_detail

PUCircleEmitter* PUCircleEmitter::create() { return autoreleased(new (std::nothrow) PUCircleEmitter()); }

// Moves the running walk at once and also becomes the angle that onSystemStart restores.
void PUCircleEmitter::setCircleAngle(float angle) {
    _startAngle = angle;
    _circleAngle = angle;
}

// The unrotated circle lies in the x-z plane, so its own normal is the y axis. A normal pointing
// straight down gives half a turn about x.
void PUCircleEmitter::setNormal(const Vec3& normal) {
    _circleOrientation = rotationBetween(Vec3(0.0f, 1.0f, 0.0f), normal, Vec3(1.0f, 0.0f, 0.0f));
    _normal = normal;
}

void PUCircleEmitter::onSystemStart() { _circleAngle = _startAngle; }

void PUCircleEmitter::assignParticlePosition(PUParticle3D* particle) {
    using namespace pu_circle_emitter_detail;
    using namespace pu_emitter_detail;
    float angle = 0.0f;
    if (_emitRandom) {
        // One 64-bit fraction from two engine outputs, low word first.
        const double low = static_cast<double>(sharedRandomEngine()());
        const double high = static_cast<double>(sharedRandomEngine()());
        // The high word counts in units of 2^32 and the sum is divided by 2^64: a high word of
        // 2^31 with a low word of 0 gives 0.5, half a turn.
        angle = static_cast<float>((low + high * 4294967296.0) / 18446744073709551616.0 * kTwoPiDouble);
    } else {
        // The step is added before the angle is used, so a walk from 0 with a step of 0.1 puts its
        // first particles at 0.1 and 0.2.
        angle = _step + _circleAngle;
        // Past a full turn, one turn is taken off: 6.3 becomes about 0.017.
        if (angle > kTwoPi) {
            angle -= kTwoPi;
        }
        _circleAngle = angle;
    }
    _circleX = std::cos(angle);
    _circleZ = std::sin(angle);
    const Quaternion rotation = techniqueOrientation() * _circleOrientation;
    // Radius and scale enter only here, which keeps the stored cosine and sine a unit vector for
    // the outward direction.
    const Vec3 local(_circleX * _radius * _emitterScale.x, 0.0f, _circleZ * _radius * _emitterScale.z);
    particle->position = getDerivedPosition() + rotateDirection(rotation, local);
    particle->emissionPosition = particle->position;
}

void PUCircleEmitter::assignParticleDirection(PUParticle3D* particle) {
    if (!_autoDirection) {
        PUEmitter::assignParticleDirection(particle);
        return;
    }
    const float angle = randomSpreadAngle();
    const Vec3 outward = pu_emitter_detail::rotateDirection(_circleOrientation, Vec3(_circleX, 0.0f, _circleZ));
    particle->motion = angle != 0.0f ? randomDeviantDirection(outward, angle, _upVector) : outward;
    particle->emissionDirection = particle->motion;
}

PUCircleEmitter* PUCircleEmitter::clone() { return cloneInto(create()); }

void PUCircleEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* circle = dynamic_cast<PUCircleEmitter*>(emitter);
    if (!circle) {
        return;
    }
    circle->_radius = _radius;
    // The walk's current angle is copied too, so a clone continues from there until a system start
    // resets it.
    circle->_circleAngle = _circleAngle;
    circle->_startAngle = _startAngle;
    circle->_step = _step;
    circle->_emitRandom = _emitRandom;
    circle->_circleOrientation = _circleOrientation;
    circle->_normal = _normal;
}

Quaternion PUCircleEmitter::rotationBetween(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis) {
    const Vec3 f = from.getNormalized();
    const Vec3 t = to.getNormalized();
    const float d = f.dot(t);
    // Rounding can push the dot product of equal directions slightly above 1, hence no test for
    // equality.
    if (d >= 1.0f) {
        return Quaternion();
    }
    // Near opposite directions k below approaches zero and the division would blow up, so the half
    // turn is built from an axis instead.
    if (d < 1e-6f - 1.0f) {
        Vec3 axis = fallbackAxis;
        if (axis == Vec3(0.0f, 0.0f, 0.0f)) {
            Vec3::crossStatic(Vec3(1.0f, 0.0f, 0.0f), from, &axis);
            // When `from` lies along x, its cross product with x vanishes, and y supplies the
            // perpendicular.
            if (axis.lengthSquared() < 1e-12f) {
                Vec3::crossStatic(Vec3(0.0f, 1.0f, 0.0f), from, &axis);
            }
            axis.normalize();
        }
        Quaternion half;
        Quaternion::createFromAxisAngle(axis, 3.14159265f, &half);
        return half;
    }
    Vec3 c;
    Vec3::crossStatic(f, t, &c);
    // k is twice the cosine of half the angle. Perpendicular directions have d = 0, so k is about
    // 1.414 and w about 0.707, a quarter turn.
    const float k = std::sqrt(2.0f * (1.0f + d));
    return Quaternion(c.x / k, c.y / k, c.z / k, k * 0.5f).getNormalized();
}

bool PUCircleEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* circle = emitterOfProperty<PUCircleEmitter>(node);
    if (!circle) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isEitherKeyword(property, KW_RADIUS, KW_CIRCLE_EM_RADIUS)) {
        return applyFloat(circle, property, &PUCircleEmitter::setRadius);
    }
    if (isEitherKeyword(property, KW_STEP, KW_CIRCLE_EM_STEP)) {
        return applyFloat(circle, property, &PUCircleEmitter::setStep);
    }
    // The short "angle" is taken by every emitter's spread angle before a kind sees it.
    if (isEitherKeyword(property, KW_ANGLE, KW_CIRCLE_EM_ANGLE)) {
        return applyFloat(circle, property, &PUCircleEmitter::setCircleAngle);
    }
    if (isEitherKeyword(property, KW_EMIT_RANDOM, KW_CIRCLE_EM_RANDOM)) {
        return applyBool(circle, property, &PUCircleEmitter::setEmitRandom);
    }
    if (isEitherKeyword(property, KW_NORMAL, KW_CIRCLE_EM_NORMAL)) {
        // No count check here: values after the third are ignored.
        Vec3 normal = circle->getNormal();
        // Parsing fills a local copy, so a failed parse leaves the emitter's normal and rotation
        // as they were.
        if (!PUScriptTranslator::parseVec3Values(property->values.begin(), property->values.end(), normal)) {
            return false;
        }
        circle->setNormal(normal);
        return true;
    }
    return false;
}

}  // namespace bolt
