/*
 * Decides how many particles an emitter wants in each update and fills in the starting state of
 * each new one. countParticlesToEmit turns the rate into whole particles, carries the fraction
 * over, and runs the duration and repeat delay timers that switch the emitter off and on.
 * onParticleEmitted runs the assign steps, where the speed step multiplies the direction left by
 * the step before it. Dynamic attributes are read at the technique's elapsed time, and a set flag
 * beside some of them tells a chosen value from a default. Starting the system resets the timers
 * and the remainder, and cloning gives the copy attributes of its own.
 */
#include "bolt/particle3d/emitters/PUEmitter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

namespace pu_emitter_base_detail {

// Pi / 180: 20 degrees become about 0.349 radians.
constexpr float kDegreesToRadians = 0.017453292f;
// A script can ask for any rate; one update never asks for more than this (pools are far smaller,
// and the float-to-integer conversion stays defined).
constexpr float kMaxEmittedPerUpdate = 65535.0f;

// The emitter owns its attributes: the one replaced is released (its only reference), unless it is
// the one being set again.
void replaceAttribute(PUDynamicAttribute*& slot, PUDynamicAttribute* value) {
    if (slot == value) {
        return;
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}

// A null attribute stays null in the copy.
PUDynamicAttribute* cloneOf(PUDynamicAttribute* attribute) { return attribute ? attribute->clone() : nullptr; }

// Whole particles in a remainder, never negative, and a non-finite remainder counts as none.
unsigned int wholeParticles(float remainder) {
    // The negated test also catches NaN, which a plain "less than 1" would let through to the
    // integer conversion.
    if (!(remainder >= 1.0f)) {
        return 0;
    }
    // The fraction is cut off and the cap applied: 2.7 gives 2, and 100000 gives 65535.
    return static_cast<unsigned int>(std::min(remainder, kMaxEmittedPerUpdate));
}

}  // namespace pu_emitter_base_detail

using namespace pu_emitter_base_detail;
using namespace pu_emitter_detail;

PUDynamicAttribute* PUEmitter::createFixedAttribute(float value) {
    auto* attribute = new (std::nothrow) PUDynamicAttributeFixed();
    if (attribute) {
        attribute->setValue(value);
    }
    return attribute;
}

// The defaults go straight into the slots, not through the setters, so the set flags stay false. A
// default duration of 0 therefore runs no timer, and the default sizes of 0 do not override the
// technique's sizes.
PUEmitter::PUEmitter() {
    _angle = createFixedAttribute(20.0f);
    _emissionRate = createFixedAttribute(10.0f);
    _timeToLive = createFixedAttribute(3.0f);
    _mass = createFixedAttribute(1.0f);
    _velocity = createFixedAttribute(100.0f);
    _duration = createFixedAttribute(0.0f);
    _repeatDelay = createFixedAttribute(0.0f);
    _allParticleDimensions = createFixedAttribute(0.0f);
    _particleWidth = createFixedAttribute(0.0f);
    _particleHeight = createFixedAttribute(0.0f);
    _particleDepth = createFixedAttribute(0.0f);
}

PUEmitter::~PUEmitter() {
    _particleSystem = nullptr;
    // The list holds the addresses of the members, so each slot itself is cleared. An attribute
    // added to the class must be added here as well, or it leaks.
    for (PUDynamicAttribute** slot : {&_angle, &_emissionRate, &_timeToLive, &_mass, &_velocity, &_duration,
                                      &_repeatDelay, &_allParticleDimensions, &_particleWidth, &_particleHeight,
                                      &_particleDepth}) {
        replaceAttribute(*slot, nullptr);
    }
}

// Gives null both when there is no system and when the system is not a scripted one, so callers
// have to check the result.
PUParticleSystem3D* PUEmitter::getParticleSystem() const {
    return dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
}

float PUEmitter::elapsedTime() const {
    PUParticleSystem3D* technique = getParticleSystem();
    return technique ? technique->getTimeElapsedSinceStart() : 0.0f;
}

Quaternion PUEmitter::techniqueOrientation() const {
    PUParticleSystem3D* technique = getParticleSystem();
    return technique ? technique->getDerivedOrientation() : Quaternion();
}

void PUEmitter::updateParticle(Particle3D* /*particle*/, float /*deltaTime*/) {}
void PUEmitter::emitCount(int /*count*/) {}
void PUEmitter::onSystemStop() {}
void PUEmitter::onSystemPause() {}
void PUEmitter::onSystemResume() {}
void PUEmitter::preUpdate(float /*deltaTime*/) {}

// The scale is only stored here. It takes effect when getDerivedPosition scales the offset and
// when assignParticleSize sizes a new particle.
void PUEmitter::onRescaled(const Vec3& scale) { _emitterScale = scale; }

void PUEmitter::onSystemStart() {
    // Gives the first postUpdate of the run a proper base, so its delta does not include a jump
    // from where the previous run ended.
    _lastDerivedPosition = getDerivedPosition();
    _forceEmission = _forceEmissionAtStart;
    _forceEmissionDone = _forceEmissionDoneAtStart;
    _emissionRemainder = 0.0f;
    _durationLeft = 0.0f;
    _repeatDelayLeft = 0.0f;
    // Has to follow the timer resets, because setEnabled refills the timers through refreshTimers.
    // Clearing them afterwards would end a set duration on the first update.
    setEnabled(_enabledAtStart);
}

void PUEmitter::prepare() {
    // A found component is kept, so repeated calls cost nothing. A failed lookup leaves it null
    // and is tried again on the next call.
    if (_emitsComponent) {
        return;
    }
    PUParticleSystem3D* technique = getParticleSystem();
    if (!technique) {
        return;
    }
    if (_emitsKind == EMITS_TECHNIQUE) {
        PUParticleSystem3D* container = technique->getParentParticleSystem();
        if (!container) {
            return;
        }
        for (Node* child : container->getChildren()) {
            // The container may hold children of other kinds, for which the cast gives null. The
            // first technique with the matching name wins.
            auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
            if (sibling && sibling->getName() == _emitsName) {
                sibling->setMarkedForEmission(true);
                _emitsComponent = sibling;
                return;
            }
        }
    } else if (_emitsKind == EMITS_EMITTER) {
        PUEmitter* emitted = technique->getEmitter(_emitsName);
        if (emitted) {
            // The mark also changes how the emitted emitter finds its place: its
            // getDerivedPosition then returns its own position untransformed.
            emitted->setMarkedForEmission(true);
            _emitsComponent = emitted;
        }
    }
}

// Rearms the forced burst. The current force setting becomes the one the next start restores, and
// both done flags are cleared so that start can burst again.
void PUEmitter::unprepare() {
    _forceEmissionAtStart = _forceEmission;
    _forceEmissionDone = false;
    _forceEmissionDoneAtStart = false;
}

// Measures how far the emitter moved since the last call, for makeParticleLocal to apply to its
// particles. A move from x = 10 to x = 12 gives a delta of 2.
void PUEmitter::postUpdate(float /*deltaTime*/) {
    const Vec3 derived = getDerivedPosition();
    _positionDelta = derived - _lastDerivedPosition;
    _lastDerivedPosition = derived;
}

// The count is taken before the timers advance, so the update in which the duration runs out still
// emits. The update that ends a repeat delay returns 0, and emission resumes with the next one.
unsigned int PUEmitter::countParticlesToEmit(float deltaTime) {
    unsigned int count = 0;
    if (_isEnabled) {
        if (_emissionRate) {
            const float rate = _emissionRate->getValue(elapsedTime());
            if (_forceEmission) {
                if (!_forceEmissionDone) {
                    // The rate serves as a plain count here, without the time factor: a rate of 50
                    // asks for 50 particles in this one update.
                    count = wholeParticles(rate);
                    _forceEmissionDone = true;
                }
            } else {
                // Carrying the fraction keeps the average rate exact at any frame time. With a
                // rate of 10 and steps of 0.125, each update adds 1.25: the first three emit one
                // particle each and the fourth, with the remainder at 2.0, emits two.
                _emissionRemainder += rate * deltaTime;
                // A NaN or infinity would otherwise stay in the sum and spoil every later update
                // of the run.
                if (!std::isfinite(_emissionRemainder)) {
                    _emissionRemainder = 0.0f;
                }
                count = wholeParticles(_emissionRemainder);
            }
            _emissionRemainder -= static_cast<float>(count);
        }
        if (_durationSet) {
            _durationLeft -= deltaTime;
            if (_durationLeft <= 0.0f) {
                // Switching off also loads the repeat delay when one is set. Without one, the
                // emitter stays off and isFinished becomes true.
                setEnabled(false);
            }
        }
    } else if (_repeatDelaySet) {
        _repeatDelayLeft -= deltaTime;
        if (_repeatDelayLeft <= 0.0f) {
            setEnabled(true);
        }
    }
    return count;
}

void PUEmitter::setEnabled(bool value) {
    _isEnabled = value;
    // Without this latch, the timers' own calls from countParticlesToEmit would overwrite the
    // state that a start restores.
    if (!_enabledAtStartCaptured) {
        _enabledAtStart = value;
        _enabledAtStartCaptured = true;
    }
    refreshTimers();
}

void PUEmitter::refreshTimers() {
    if (_isEnabled) {
        if (_durationSet) {
            // The attribute is read again each time the emitter is enabled, so a value that varies
            // can give each cycle a different length.
            _durationLeft = dynamicValueOrDefault(_duration, elapsedTime(), 0.0f);
        }
        if (_durationLeft > 0.0f) {
            _repeatDelayLeft = 0.0f;
        }
    } else if (_repeatDelaySet) {
        _repeatDelayLeft = dynamicValueOrDefault(_repeatDelay, elapsedTime(), 0.0f);
    }
}

// The returned reference is to a member that the next call overwrites, so a caller comparing two
// positions has to copy the first.
const Vec3& PUEmitter::getDerivedPosition() {
    PUParticleSystem3D* technique = getParticleSystem();
    if (_markedForEmission || !technique) {
        _derivedPosition = _position;
    } else {
        // The offset is scaled along the technique's own axes, then turned, then moved. Turning
        // first would stretch it along the wrong axes under an uneven scale.
        _derivedPosition = technique->getDerivedPosition() +
                           rotateDirection(techniqueOrientation(), multiplyComponents(_position, _emitterScale));
    }
    return _derivedPosition;
}

float PUEmitter::randomSpreadAngle() const {
    float angle = dynamicValueOrDefault(_angle, elapsedTime(), 0.0f) * kDegreesToRadians;
    // A fixed angle is the widest spread, of which each particle takes a random part: 20 degrees
    // with a fraction of 0.5 gives 10 degrees, about 0.175 radians. Attributes of other types are
    // used as they evaluate.
    if (_angle && _angle->getType() == PUDynamicAttribute::DAT_FIXED) {
        angle *= randomFraction();
    }
    return angle;
}

// The order matters to overrides as well: a kind may store data in its position step and use it in
// its direction step.
void PUEmitter::onParticleEmitted(PUParticle3D* particle) {
    particle->emittedBy = this;
    assignParticlePosition(particle);
    assignParticleDirection(particle);
    assignParticleSpeed(particle);
    assignParticleOrientation(particle);
    assignParticleMass(particle);
    assignParticleColor(particle);
    assignParticleFrame(particle);
    // Evaluated once for both fields, so that the life left starts equal to the life span even if
    // the attribute varies between reads.
    const float life = computeLifeSpan();
    particle->lifeLeft = life;
    particle->lifeSpan = life;
    assignParticleSize(particle);
}

void PUEmitter::assignParticlePosition(PUParticle3D* particle) {
    const Vec3& position = getDerivedPosition();
    particle->position = position;
    particle->emissionPosition = position;
    particle->previousPosition = position;
}

void PUEmitter::assignParticleDirection(PUParticle3D* particle) {
    const float angle = randomSpreadAngle();
    // With no spread the direction is used exactly, without calling for a random deviation.
    particle->motion = angle != 0.0f ? randomDeviantDirection(_direction, angle, _upVector) : _direction;
    particle->emissionDirection = particle->motion;
    // Taken before the speed is applied, so this is the length of the direction alone.
    // assignParticleSpeed records the length with speed.
    particle->emissionDirectionLength = particle->motion.length();
}

void PUEmitter::assignParticleSpeed(PUParticle3D* particle) {
    const float speed = dynamicValueOrDefault(_velocity, elapsedTime(), 1.0f);
    // Scales the motion in place, so it must run exactly once after the direction is set. A
    // direction of (0, 1, 0) at speed 100 becomes (0, 100, 0).
    particle->motion *= speed;
    particle->emissionSpeed = speed;
    particle->emissionMotionLength = particle->motion.length();
}

void PUEmitter::assignParticleOrientation(PUParticle3D* particle) {
    if (_orientationRangeSet) {
        // One fraction drives the whole blend, so the result lies between the two orientations
        // instead of mixing their components separately.
        Quaternion::lerp(_orientationRangeStart, _orientationRangeEnd, randomFraction(), &particle->orientation);
    } else {
        particle->orientation = _orientation;
    }
    particle->emissionOrientation = particle->orientation;
}

void PUEmitter::assignParticleMass(PUParticle3D* particle) {
    particle->mass = dynamicValueOrDefault(_mass, elapsedTime(), PUParticle3D::DEFAULT_MASS);
}

void PUEmitter::assignParticleColor(PUParticle3D* particle) {
    if (_colorRangeSet) {
        const float starts[4] = {_colorRangeStart.x, _colorRangeStart.y, _colorRangeStart.z, _colorRangeStart.w};
        const float ends[4] = {_colorRangeEnd.x, _colorRangeEnd.y, _colorRangeEnd.z, _colorRangeEnd.w};
        float picked[4];
        // Each channel draws its own fraction, so the result can be a mix that lies on no straight
        // blend of the two colours. Sorting the ends lets them be given in either order: 0.8 and
        // 0.2 with a fraction of 0.5 give 0.5.
        for (int i = 0; i < 4; ++i) {
            const float low = std::min(starts[i], ends[i]);
            const float high = std::max(starts[i], ends[i]);
            picked[i] = low + (high - low) * engineFraction();
        }
        particle->color = Vec4(picked[0], picked[1], picked[2], picked[3]);
    } else {
        particle->color = _color;
    }
    particle->emissionColor = particle->color;
}

void PUEmitter::assignParticleFrame(PUParticle3D* particle) {
    if (!_textureCoordsRangeSet) {
        particle->frameIndex = _textureCoords;
        return;
    }
    // Setting either end is enough to reach this line; an end that was not set counts as frame 0.
    particle->frameIndex = pu_random::frameBetween(_textureCoordsStart, _textureCoordsEnd, engineFraction());
}

float PUEmitter::computeLifeSpan() { return dynamicValueOrDefault(_timeToLive, elapsedTime(), PUParticle3D::DEFAULT_TTL); }

// Sizes are chosen by precedence: one value for all dimensions, then separate width, height and
// depth, then the technique's defaults. The emitter's scale applies in all three cases.
void PUEmitter::assignParticleSize(PUParticle3D* particle) {
    const float time = elapsedTime();
    if (_allParticleDimensionsSet) {
        // The flag can be set with a null attribute. The separate dimensions then get their turn.
        if (_allParticleDimensions) {
            const float value = dynamicValueOrDefault(_allParticleDimensions, time, 0.0f);
            particle->setOwnSize(value * _emitterScale.x, value * _emitterScale.y, value * _emitterScale.z);
            return;
        }
    }
    if (_particleWidthSet || _particleHeightSet || _particleDepthSet) {
        // Once one dimension is set, the others count as 0 unless set too: a width of 5 alone
        // gives 5 by 0 by 0.
        const float width = _particleWidthSet ? dynamicValueOrDefault(_particleWidth, time, 0.0f) : 0.0f;
        const float height = _particleHeightSet ? dynamicValueOrDefault(_particleHeight, time, 0.0f) : 0.0f;
        const float depth = _particleDepthSet ? dynamicValueOrDefault(_particleDepth, time, 0.0f) : 0.0f;
        particle->setOwnSize(width * _emitterScale.x, height * _emitterScale.y, depth * _emitterScale.z);
        return;
    }
    // Reached when the common size was set to null and no separate one exists: the particle keeps
    // the size it has, and the technique's defaults are not used.
    if (_allParticleDimensionsSet) {
        return;
    }
    PUParticleSystem3D* technique = getParticleSystem();
    if (!technique) {
        return;
    }
    particle->width = _emitterScale.x * technique->getDefaultWidth();
    particle->height = _emitterScale.y * technique->getDefaultHeight();
    particle->depth = _emitterScale.z * technique->getDefaultDepth();
    // Comes after all three dimensions are written, so the radius is not worked out from a partly
    // updated size.
    particle->updateRadius();
}

bool PUEmitter::makeParticleLocal(PUParticle3D* particle) {
    // A null particle reports true although nothing is moved.
    if (!particle) {
        return true;
    }
    if (!_keepLocal) {
        return false;
    }
    // Adds the delta of the latest postUpdate, so calling this twice for a particle between two of
    // those would move it twice.
    particle->position += _positionDelta;
    return true;
}

void PUEmitter::setDirection(const Vec3& direction) {
    // The direction is kept as given for getGivenDirection, while emission uses the unit version:
    // (0, 5, 0) becomes (0, 1, 0), so its length does not affect the speed. The up vector depends
    // on the direction and is rebuilt with it.
    _givenDirection = direction;
    _direction = direction.getNormalized();
    _upVector = perpendicularDirection(_direction).getNormalized();
}

// Setting one end alone turns the range on, with the other end at its default.
void PUEmitter::setOrientationRangeStart(const Quaternion& orientation) {
    _orientationRangeStart = orientation;
    _orientationRangeSet = true;
}

void PUEmitter::setOrientationRangeEnd(const Quaternion& orientation) {
    _orientationRangeEnd = orientation;
    _orientationRangeSet = true;
}

// The emitter takes over the attribute passed in and later releases it, so two emitters must not
// be given the same one.
void PUEmitter::setAngle(PUDynamicAttribute* angle) { replaceAttribute(_angle, angle); }
void PUEmitter::setEmissionRate(PUDynamicAttribute* rate) { replaceAttribute(_emissionRate, rate); }
void PUEmitter::setTimeToLive(PUDynamicAttribute* timeToLive) { replaceAttribute(_timeToLive, timeToLive); }
void PUEmitter::setMass(PUDynamicAttribute* mass) { replaceAttribute(_mass, mass); }
void PUEmitter::setVelocity(PUDynamicAttribute* velocity) { replaceAttribute(_velocity, velocity); }

// An enabled emitter starts the new countdown at once. Even a duration of 0 counts as set and
// switches the emitter off in its next count.
void PUEmitter::setDuration(PUDynamicAttribute* duration) {
    replaceAttribute(_duration, duration);
    _durationSet = true;
    refreshTimers();
}

// The delay starts counting at once only if the emitter is disabled; otherwise it is loaded when
// the emitter is switched off.
void PUEmitter::setRepeatDelay(PUDynamicAttribute* repeatDelay) {
    replaceAttribute(_repeatDelay, repeatDelay);
    _repeatDelaySet = true;
    refreshTimers();
}

void PUEmitter::setAllParticleDimensions(PUDynamicAttribute* dimensions) {
    replaceAttribute(_allParticleDimensions, dimensions);
    _allParticleDimensionsSet = true;
}

void PUEmitter::setParticleWidth(PUDynamicAttribute* width) {
    replaceAttribute(_particleWidth, width);
    _particleWidthSet = true;
}

void PUEmitter::setParticleHeight(PUDynamicAttribute* height) {
    replaceAttribute(_particleHeight, height);
    _particleHeightSet = true;
}

void PUEmitter::setParticleDepth(PUDynamicAttribute* depth) {
    replaceAttribute(_particleDepth, depth);
    _particleDepthSet = true;
}

void PUEmitter::setEmitsName(const std::string& name) {
    _emitsName = name;
    // The old component belongs to the old name; clearing it makes the next prepare look up the
    // new one.
    _emitsComponent = nullptr;
}

void PUEmitter::setColorRangeStart(const Vec4& color) {
    _colorRangeStart = color;
    _colorRangeSet = true;
}

void PUEmitter::setColorRangeEnd(const Vec4& color) {
    _colorRangeEnd = color;
    _colorRangeSet = true;
}

void PUEmitter::setTextureCoordsStart(uint16_t frame) {
    _textureCoordsStart = frame;
    _textureCoordsRangeSet = true;
}

void PUEmitter::setTextureCoordsEnd(uint16_t frame) {
    _textureCoordsEnd = frame;
    _textureCoordsRangeSet = true;
}

// Changes the running state and the start state together, and clears the done flags so that a
// burst can happen in the current run too.
void PUEmitter::setForceEmission(bool forceEmission) {
    _forceEmission = forceEmission;
    _forceEmissionAtStart = forceEmission;
    _forceEmissionDone = false;
    _forceEmissionDoneAtStart = false;
}

void PUEmitter::copyAttributesTo(PUEmitter* emitter) {
    emitter->_name = _name;
    emitter->_typeName = _typeName;
    emitter->_emitsName = _emitsName;
    emitter->_emitsKind = _emitsKind;
    emitter->_direction = _direction;
    emitter->_givenDirection = _givenDirection;
    emitter->_orientation = _orientation;
    emitter->_orientationRangeStart = _orientationRangeStart;
    emitter->_orientationRangeEnd = _orientationRangeEnd;
    emitter->_orientationRangeSet = _orientationRangeSet;
    emitter->_markedForEmission = _markedForEmission;
    // Copied before the attributes, because setDuration and setRepeatDelay restart timers that
    // read the technique's elapsed time.
    emitter->_particleSystem = _particleSystem;
    emitter->_autoDirection = _autoDirection;
    emitter->_durationSet = _durationSet;
    emitter->_repeatDelaySet = _repeatDelaySet;
    emitter->_allParticleDimensionsSet = _allParticleDimensionsSet;
    emitter->_particleWidthSet = _particleWidthSet;
    emitter->_particleHeightSet = _particleHeightSet;
    emitter->_particleDepthSet = _particleDepthSet;
    emitter->_emitterScale = _emitterScale;
    emitter->_color = _color;
    emitter->_colorRangeStart = _colorRangeStart;
    emitter->_colorRangeEnd = _colorRangeEnd;
    emitter->_colorRangeSet = _colorRangeSet;
    emitter->_textureCoords = _textureCoords;
    emitter->_textureCoordsStart = _textureCoordsStart;
    emitter->_textureCoordsEnd = _textureCoordsEnd;
    emitter->_textureCoordsRangeSet = _textureCoordsRangeSet;
    emitter->_keepLocal = _keepLocal;
    // The copy finds its own target in its next prepare instead of sharing this emitter's.
    emitter->_emitsComponent = nullptr;
    emitter->_forceEmission = _forceEmission;
    emitter->_forceEmissionAtStart = _forceEmission;
    emitter->_forceEmissionDone = false;
    emitter->_forceEmissionDoneAtStart = false;

    // Attributes are cloned, not shared, since each emitter releases its own.
    emitter->setEmissionRate(cloneOf(_emissionRate));
    emitter->setTimeToLive(cloneOf(_timeToLive));
    emitter->setVelocity(cloneOf(_velocity));
    // The setter raises the set flag, so copying an unset duration would give the clone a limit of
    // 0 and switch it off after one count.
    if (_durationSet) {
        emitter->setDuration(cloneOf(_duration));
    }
    if (_repeatDelaySet) {
        emitter->setRepeatDelay(cloneOf(_repeatDelay));
    }
    emitter->setMass(cloneOf(_mass));
    emitter->setAngle(cloneOf(_angle));
    // Sizes follow the same rule: passing on an unset default of 0 would give the clone's
    // particles no size instead of the technique's.
    if (_allParticleDimensionsSet) {
        emitter->setAllParticleDimensions(cloneOf(_allParticleDimensions));
    }
    if (_particleWidthSet) {
        emitter->setParticleWidth(cloneOf(_particleWidth));
    }
    if (_particleHeightSet) {
        emitter->setParticleHeight(cloneOf(_particleHeight));
    }
    if (_particleDepthSet) {
        emitter->setParticleDepth(cloneOf(_particleDepth));
    }
}

}  // namespace bolt
