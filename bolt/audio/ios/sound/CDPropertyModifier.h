#pragma once

// Time-driven changes of one float property (fades, pans, pitch bends) of a sound source or the
// sound engine. The owner advances a modifier with a progress value from 0 to 1; reaching 1 sets
// the end value and, when asked, stops the target.

#include "bolt/foundation/Ref.h"

namespace bolt {

class CDSoundEngine;
class CDSoundSource;

class CDFloatInterpolator : public Ref {
public:
    enum tCDInterpolationType : int { LINEAR = 0, SMOOTHSTEP = 1, EXPONENTIAL = 2 };

    CDFloatInterpolator() = default;
    bool init(int type, float startVal, float endVal);

    // t at or beyond 1 gives end for every type; an unknown type gives 0.
    float interpolate(float t) const;

    float start = 0.0f;
    float end = 0.0f;
    float lastValue = 0.0f;
    int interpolationType = LINEAR;
};

class CDPropertyModifier : public Ref {
public:
    CDPropertyModifier() = default;
    ~CDPropertyModifier() override;

    // Retains the target; false (nothing kept) for a null target or one of the wrong class.
    bool init(Ref* target, int interpolationType, float startVal, float endVal);

    // Below 1, the interpolated value; at 1 and beyond, the end value, then the target is
    // stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return interpolator ? interpolator->interpolationType : 0; }
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    Ref* getTarget() const { return target; }

    // What each kind of modifier drives on its target.
    virtual void _setTargetProperty(float value) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    // Whether the object is of the class this modifier drives.
    virtual bool _allowableType(Ref* candidate) const { return candidate != nullptr; }

protected:
    CDFloatInterpolator* interpolator = nullptr;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    Ref* target = nullptr;
    bool _stopTargetWhenComplete = false;
};

// Gain of a sound source; stops it.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* candidate) const override;

private:
    CDSoundSource* source() const;
};

// Pan of a sound source; stops it.
class CDSoundSourcePanner : public CDSoundSourceFader {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
};

// Pitch of a sound source; stops it.
class CDSoundSourcePitchBender : public CDSoundSourceFader {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
};

// Master gain of the sound engine; stops all its sounds.
class CDSoundEngineFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* candidate) const override;

private:
    CDSoundEngine* engine() const;
};

}  // namespace bolt
