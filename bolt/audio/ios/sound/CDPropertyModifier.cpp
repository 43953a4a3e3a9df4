/*
 * Turns a progress value into a changing gain, pan, pitch or master gain. init sets up the target
 * and the interpolator together; modify then computes a value for the given progress and hands it
 * to the subclass's virtual setter, which casts the target and writes to it. An interpolator
 * exists only after a target was accepted, so modify needs to test just the interpolator. The
 * start and end values are held both in the modifier and in the interpolator, and the setters keep
 * the two in step.
 */
#include "bolt/audio/ios/sound/CDPropertyModifier.h"

#include <cmath>

#include "bolt/audio/ios/sound/CDSoundEngine.h"
#include "bolt/audio/ios/sound/CDSoundSource.h"

namespace bolt {

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    interpolationType = type;
    start = startVal;
    end = endVal;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) return end;
    const float delta = end - start;
    switch (interpolationType) {
        case LINEAR:
            return start + delta * t;
        case SMOOTHSTEP: {
            const double tt = t;
            // The curve is gentle at both ends: t = 0.25 covers 0.15625 of the distance and t =
            // 0.5 exactly half of it.
            return float(double(start) + double(delta) * tt * tt * (3.0 - 2.0 * tt));
        }
        case EXPONENTIAL:
            // Rising and falling use mirrored curves that both linger near the lower value:
            // halfway, a rise from 0 to 1 has reached about 0.030 and a fall from 1 to 0 is down
            // to about 0.031.
            if (end > start) {
                // t = 0 is handled apart because the formula gives 2^-10 - 0.001 there, slightly
                // below zero, which would begin the rise under start.
                const float e = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start + delta * e;
            }
            return start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

CDPropertyModifier::~CDPropertyModifier() {
    if (interpolator) interpolator->release();
    if (target) target->release();
}

bool CDPropertyModifier::init(Ref* newTarget, int interpolationType, float startVal, float endVal) {
    // The subclasses drive their target through its own class; another object would be misread.
    if (!_allowableType(newTarget)) return false;
    // Retained before the old target is released, so that passing the current target again cannot
    // destroy it in between.
    newTarget->retain();
    if (target) target->release();
    target = newTarget;
    _startValue = startVal;
    _endValue = endVal;
    if (interpolator) interpolator->release();
    interpolator = new CDFloatInterpolator();
    interpolator->init(interpolationType, startVal, endVal);
    _stopTargetWhenComplete = false;
    return true;
}

void CDPropertyModifier::modify(float t) {
    if (!interpolator) return;
    if (t < 1.0f) {
        _setTargetProperty(interpolator->interpolate(t));
    } else {
        _setTargetProperty(_endValue);
        if (_stopTargetWhenComplete) _stopTarget();
    }
}

void CDPropertyModifier::setStartValue(float value) {
    _startValue = value;
    if (interpolator) interpolator->start = value;
}

void CDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    if (interpolator) interpolator->end = value;
}

void CDPropertyModifier::setInterpolationType(int type) {
    if (interpolator) interpolator->interpolationType = type;
}

CDSoundSource* CDSoundSourceFader::source() const {
    return static_cast<CDSoundSource*>(target);
}
bool CDSoundSourceFader::_allowableType(Ref* candidate) const {
    return dynamic_cast<CDSoundSource*>(candidate) != nullptr;
}
void CDSoundSourceFader::_setTargetProperty(float value) {
    source()->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    return source()->gain();
}
void CDSoundSourceFader::_stopTarget() {
    source()->stop();
}

// The cast needs no check here: init has already tested the target with the _allowableType
// inherited from CDSoundSourceFader.
void CDSoundSourcePanner::_setTargetProperty(float value) {
    static_cast<CDSoundSource*>(target)->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    return static_cast<CDSoundSource*>(target)->pan();
}

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    static_cast<CDSoundSource*>(target)->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    return static_cast<CDSoundSource*>(target)->pitch();
}

CDSoundEngine* CDSoundEngineFader::engine() const {
    return static_cast<CDSoundEngine*>(target);
}
bool CDSoundEngineFader::_allowableType(Ref* candidate) const {
    return dynamic_cast<CDSoundEngine*>(candidate) != nullptr;
}
void CDSoundEngineFader::_setTargetProperty(float value) {
    engine()->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    return engine()->masterGain();
}
void CDSoundEngineFader::_stopTarget() {
    engine()->stopAllSounds();
}

}  // namespace bolt
