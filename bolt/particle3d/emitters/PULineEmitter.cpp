/*
 * Places particles along a line from the emitter's derived position to a scaled end point. With a
 * positive increment range the particles walk along the line in random steps and emission stops
 * once the end is reached; otherwise they land at random points. countParticlesToEmit reads the
 * walk state that assignParticlePosition advances and onSystemStart resets. With auto direction,
 * assignParticlePosition must run before assignParticleDirection for the same particle, because it
 * computes the perpendicular that the direction uses.
 */
#include "bolt/particle3d/emitters/PULineEmitter.h"

#include <new>

#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

PULineEmitter* PULineEmitter::create() { return autoreleased(new (std::nothrow) PULineEmitter()); }

void PULineEmitter::setEnd(const Vec3& end) {
    _end = end;
    // The scaled length follows at the next rescale, which the technique delivers before emitting.
    _scaledEnd = pu_emitter_detail::multiplyComponents(end, _emitterScale);
}

void PULineEmitter::setMaxDeviation(float maxDeviation) {
    _maxDeviation = maxDeviation;
    _scaledMaxDeviation = maxDeviation * _emitterScale.length();
}

void PULineEmitter::setMinIncrement(float minIncrement) {
    _minIncrement = minIncrement;
    _scaledMinIncrement = minIncrement * _emitterScale.length();
}

void PULineEmitter::setMaxIncrement(float maxIncrement) {
    _maxIncrement = maxIncrement;
    _scaledIncrementRange = maxIncrement * _emitterScale.length();
}

void PULineEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    _increment = 0.0f;
    _first = true;
    _done = false;
}

// The end scales per axis, while plain distances scale by the length of the scale vector. A scale
// of (2, 2, 1) has length 3: an end of (1, 2, 3) becomes (2, 4, 3), a minimum increment of 2
// becomes 6, and with a maximum of 5 the range is (5 - 2) * 3 = 9.
void PULineEmitter::onRescaled(const Vec3& scale) {
    PUEmitter::onRescaled(scale);
    const float length = scale.length();
    _scaledEnd = pu_emitter_detail::multiplyComponents(_end, scale);
    _scaledMaxDeviation = _maxDeviation * length;
    _scaledMinIncrement = _minIncrement * length;
    _scaledIncrementRange = (_maxIncrement - _minIncrement) * length;
    _scaledLength = _scaledEnd.length();
}

unsigned int PULineEmitter::countParticlesToEmit(float deltaTime) {
    // The base count always runs, so the timers keep going after the walk is done.
    const unsigned int count = PUEmitter::countParticlesToEmit(deltaTime);
    // Without an increment range the walk state is ignored and the base count passes through.
    return _scaledIncrementRange > 0.0f && _done ? 0 : count;
}

void PULineEmitter::assignParticlePosition(PUParticle3D* particle) {
    using namespace pu_emitter_detail;
    if (_autoDirection || (_scaledMaxDeviation > 0.0f && !_first)) {
        // Three draws, x then y then z.
        const float rx = randomFraction();
        const float ry = randomFraction();
        const float rz = randomFraction();
        // The cross product is at right angles to the line: an end of (10, 0, 0) and a drawn
        // vector of (0, 1, 0) give (0, 0, 10), normalized to (0, 0, 1).
        Vec3::crossStatic(_end, Vec3(2.0f * rx - 1.0f, 2.0f * ry - 1.0f, 2.0f * rz - 1.0f), &_perpendicular);
        _perpendicular.normalize();
    }

    float fraction = 0.0f;
    if (_scaledIncrementRange > 0.0f) {
        if (!_first) {
            // On a length of 10, a walk at 9 with a step of 3 reaches 12, so this particle gets
            // fraction 1.2 and the next count is 0.
            _increment += _scaledMinIncrement + randomFraction() * _scaledIncrementRange;
            _done = _increment >= _scaledLength;
            // A line of no length has every point at its start; the walk is over at once.
            fraction = _scaledLength > 0.0f ? _increment / _scaledLength : 0.0f;
        }
    } else {
        fraction = randomFraction();
    }

    const Vec3& derived = getDerivedPosition();
    if (_scaledMaxDeviation > 0.0f && !_done) {
        // The first particle after a start sits exactly on the derived position, even if a random
        // fraction was drawn for it.
        particle->position =
            _first ? derived : derived + _scaledEnd * fraction + _perpendicular * (_scaledMaxDeviation * randomFraction());
    } else {
        particle->position = derived + _scaledEnd * fraction;
    }
    particle->emissionPosition = particle->position;
    _first = false;
}

void PULineEmitter::assignParticleDirection(PUParticle3D* particle) {
    if (!_autoDirection) {
        PUEmitter::assignParticleDirection(particle);
        return;
    }
    const float angle = randomSpreadAngle();
    particle->motion = angle != 0.0f ? randomDeviantDirection(_perpendicular, angle, _upVector) : _perpendicular;
    particle->emissionDirection = particle->motion;
}

PULineEmitter* PULineEmitter::clone() { return cloneInto(create()); }

void PULineEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* line = dynamic_cast<PULineEmitter*>(emitter);
    if (!line) {
        return;
    }
    // The setters work out the scaled values from the target's own scale. The progress of the walk
    // is not copied here.
    line->setEnd(_end);
    line->setMaxDeviation(_maxDeviation);
    line->setMinIncrement(_minIncrement);
    line->setMaxIncrement(_maxIncrement);
}

// False covers a node outside a line emitter, an unknown keyword and a value that does not
// convert; translateNode treats them alike.
bool PULineEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* line = emitterOfProperty<PULineEmitter>(node);
    if (!line) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isEitherKeyword(property, KW_END, KW_LINE_EM_END)) {
        return applyVec3(line, property, &PULineEmitter::setEnd);
    }
    if (isEitherKeyword(property, KW_MAX_INCREMENT, KW_LINE_EM_MAX_INCREMENT)) {
        return applyFloat(line, property, &PULineEmitter::setMaxIncrement);
    }
    if (isEitherKeyword(property, KW_MIN_INCREMENT, KW_LINE_EM_MIN_INCREMENT)) {
        return applyFloat(line, property, &PULineEmitter::setMinIncrement);
    }
    if (isEitherKeyword(property, KW_MAX_DEVIATION, KW_LINE_EM_MAX_DEVIATION)) {
        return applyFloat(line, property, &PULineEmitter::setMaxDeviation);
    }
    return false;
}

}  // namespace bolt
