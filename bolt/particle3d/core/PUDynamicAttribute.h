#pragma once

#include <cstdint>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/particle3d/core/PUHermiteSpline.h"

namespace bolt {

// A float that varies with x (usually a time or a life fraction): fixed, random, curved or
// oscillating. Components own their attributes outright and copy them with clone.
class PUDynamicAttribute : public Ref {
public:
    enum DynamicAttributeType : int32_t {
        DAT_FIXED = 0,
        DAT_RANDOM = 1,
        DAT_CURVED = 2,
        DAT_OSCILLATE = 3,
    };

    ~PUDynamicAttribute() override = default;

    virtual float getValue(float x = 0.0f) = 0;
    // Copies only onto a non-null target of the same type.
    virtual void copyAttributesTo(PUDynamicAttribute* attribute) = 0;
    // A new attribute of the same kind and settings, owned by the caller (not autoreleased).
    virtual PUDynamicAttribute* clone() = 0;

    DynamicAttributeType getType() const { return _type; }

protected:
    explicit PUDynamicAttribute(DynamicAttributeType type) : _type(type) {}

    DynamicAttributeType _type;
};

class PUDynamicAttributeFixed : public PUDynamicAttribute {
public:
    PUDynamicAttributeFixed() : PUDynamicAttribute(DAT_FIXED) {}

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* attribute) override;
    PUDynamicAttributeFixed* clone() override;
    virtual void setValue(float value) { _value = value; }

private:
    float _value = 0.0f;
};

// min + (max - min) * r with r from the process-wide Mersenne Twister, in [0, 1).
class PUDynamicAttributeRandom : public PUDynamicAttribute {
public:
    PUDynamicAttributeRandom() : PUDynamicAttribute(DAT_RANDOM) {}

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* attribute) override;
    PUDynamicAttributeRandom* clone() override;

    void setMin(float min) { _min = min; }
    float getMin() const { return _min; }
    void setMax(float max) { _max = max; }
    float getMax() const { return _max; }
    void setMinMax(float min, float max) { _min = min; _max = max; }

private:
    float _min = 0.0f;
    float _max = 0.0f;
};

// A curve through control points, linear or spline; points added by addControlPoint are used in
// the order added until processControlPoints sorts them (copies always sort).
class PUDynamicAttributeCurved : public PUDynamicAttribute {
public:
    enum InterpolationType : int32_t { IT_LINEAR = 0, IT_SPLINE = 1 };

    PUDynamicAttributeCurved() : PUDynamicAttribute(DAT_CURVED) {}
    explicit PUDynamicAttributeCurved(InterpolationType interpolationType)
        : PUDynamicAttribute(DAT_CURVED), _interpolationType(interpolationType) {}

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* attribute) override;
    PUDynamicAttributeCurved* clone() override;
    virtual void addControlPoint(float x, float y);

    void processControlPoints();
    void removeAllControlPoints();
    void setInterpolationType(InterpolationType interpolationType) { _interpolationType = interpolationType; }
    InterpolationType getInterpolationType() const { return _interpolationType; }
    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    float getRange() const { return _range; }

private:
    InterpolationType _interpolationType = IT_LINEAR;
    PUHermiteSpline _spline;
    float _range = 0.0f;
    std::vector<Vec2> _controlPoints;
};

class PUDynamicAttributeOscillate : public PUDynamicAttribute {
public:
    enum OscillationType : int32_t { OSCT_SINE = 0, OSCT_SQUARE = 1 };

    PUDynamicAttributeOscillate() : PUDynamicAttribute(DAT_OSCILLATE) {}

    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* attribute) override;
    PUDynamicAttributeOscillate* clone() override;

    void setOscillationType(OscillationType type) { _oscillationType = type; }
    OscillationType getOscillationType() const { return _oscillationType; }
    void setFrequency(float frequency) { _frequency = frequency; }
    float getFrequency() const { return _frequency; }
    void setPhase(float phase) { _phase = phase; }
    float getPhase() const { return _phase; }
    void setBase(float base) { _base = base; }
    float getBase() const { return _base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitude() const { return _amplitude; }

private:
    OscillationType _oscillationType = OSCT_SINE;
    float _frequency = 1.0f;
    float _phase = 0.0f;
    float _base = 0.0f;
    float _amplitude = 1.0f;
};

// The attribute's value at x, or the default when there is no attribute.
float dynamicValueOrDefault(PUDynamicAttribute* attribute, float x, float defaultValue);

}  // namespace bolt
