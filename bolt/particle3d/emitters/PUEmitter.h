#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/core/Particle3DEmitter.h"

namespace bolt {

class PUDynamicAttribute;
class PUParticle3D;
class PUParticleSystem3D;

// The base of every scripted emitter. A technique asks each of its emitters every update how many
// particles it wants (countParticlesToEmit), takes that many from a pool and hands each one to
// onParticleEmitted, which gives it position, direction, speed, orientation, mass, colour, frame,
// life and size. The kinds replace the position step and sometimes the direction step.
//
// The emitter owns its eleven dynamic attributes outright: a setter deletes the one it replaces.
class PUEmitter : public Particle3DEmitter {
public:
    // What an emitter emits, in the particle kinds of the scripted particle record.
    enum EmitsKind : uint32_t {
        EMITS_VISUAL_PARTICLE = 0,
        EMITS_TECHNIQUE = 1,
        EMITS_EMITTER = 2,
        EMITS_AFFECTOR = 3,
        EMITS_SYSTEM = 4,
    };

    ~PUEmitter() override;

    // A new fixed attribute of that value for one of the setters below (null when out of memory).
    static PUDynamicAttribute* createFixedAttribute(float value);

    // The owning technique (set by its addEmitter), or null while the emitter belongs to none. A
    // scripted emitter only ever works for a scripted technique, so this hides the base's accessor.
    PUParticleSystem3D* getParticleSystem() const;

    // Component protocol (the technique calls these).
    void updateParticle(Particle3D* particle, float deltaTime) override;
    void emitCount(int count) override;
    virtual void onSystemStart();
    virtual void onSystemStop();
    virtual void onSystemPause();
    virtual void onSystemResume();
    virtual void onRescaled(const Vec3& scale);
    virtual void prepare();
    virtual void unprepare();
    virtual void preUpdate(float deltaTime);
    virtual void postUpdate(float deltaTime);
    virtual unsigned int countParticlesToEmit(float deltaTime);
    // A new emitter of the same kind with this one's settings (autoreleased).
    virtual PUEmitter* clone() = 0;
    virtual void copyAttributesTo(PUEmitter* emitter);

    // The steps of the emission sequence, in the order onParticleEmitted runs them.
    virtual void assignParticlePosition(PUParticle3D* particle);
    virtual void assignParticleDirection(PUParticle3D* particle);
    virtual void assignParticleOrientation(PUParticle3D* particle);
    virtual void assignParticleSpeed(PUParticle3D* particle);
    virtual void assignParticleMass(PUParticle3D* particle);
    virtual void assignParticleColor(PUParticle3D* particle);
    virtual void assignParticleFrame(PUParticle3D* particle);
    virtual float computeLifeSpan();
    virtual void assignParticleSize(PUParticle3D* particle);
    virtual void onParticleEmitted(PUParticle3D* particle);

    // Position in the technique's space; the technique writes an emitted emitter's particle position here.
    const Vec3& getPosition() const { return _position; }
    void setPosition(const Vec3& position) { _position = position; }
    // The technique's derived position plus this position, turned and scaled with the technique.
    const Vec3& getDerivedPosition();
    const Vec3& getPositionDelta() const { return _positionDelta; }
    const Vec3& getEmitterScale() const { return _emitterScale; }

    const std::string& getTypeName() const { return _typeName; }
    void setTypeName(const std::string& typeName) { _typeName = typeName; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    const Vec3& getDirection() const { return _direction; }
    const Vec3& getGivenDirection() const { return _givenDirection; }
    void setDirection(const Vec3& direction);
    const Vec3& getUpVector() const { return _upVector; }

    const Quaternion& getOrientation() const { return _orientation; }
    void setOrientation(const Quaternion& orientation) { _orientation = orientation; }
    const Quaternion& getOrientationRangeStart() const { return _orientationRangeStart; }
    void setOrientationRangeStart(const Quaternion& orientation);
    const Quaternion& getOrientationRangeEnd() const { return _orientationRangeEnd; }
    void setOrientationRangeEnd(const Quaternion& orientation);
    bool isOrientationRangeSet() const { return _orientationRangeSet; }

    PUDynamicAttribute* getAngle() const { return _angle; }
    void setAngle(PUDynamicAttribute* angle);
    PUDynamicAttribute* getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(PUDynamicAttribute* rate);
    PUDynamicAttribute* getTimeToLive() const { return _timeToLive; }
    void setTimeToLive(PUDynamicAttribute* timeToLive);
    PUDynamicAttribute* getMass() const { return _mass; }
    void setMass(PUDynamicAttribute* mass);
    PUDynamicAttribute* getVelocity() const { return _velocity; }
    void setVelocity(PUDynamicAttribute* velocity);
    PUDynamicAttribute* getDuration() const { return _duration; }
    void setDuration(PUDynamicAttribute* duration);
    PUDynamicAttribute* getRepeatDelay() const { return _repeatDelay; }
    void setRepeatDelay(PUDynamicAttribute* repeatDelay);
    PUDynamicAttribute* getAllParticleDimensions() const { return _allParticleDimensions; }
    void setAllParticleDimensions(PUDynamicAttribute* dimensions);
    PUDynamicAttribute* getParticleWidth() const { return _particleWidth; }
    void setParticleWidth(PUDynamicAttribute* width);
    PUDynamicAttribute* getParticleHeight() const { return _particleHeight; }
    void setParticleHeight(PUDynamicAttribute* height);
    PUDynamicAttribute* getParticleDepth() const { return _particleDepth; }
    void setParticleDepth(PUDynamicAttribute* depth);
    bool isAllParticleDimensionsSet() const { return _allParticleDimensionsSet; }
    bool isParticleWidthSet() const { return _particleWidthSet; }
    bool isParticleHeightSet() const { return _particleHeightSet; }
    bool isParticleDepthSet() const { return _particleDepthSet; }

    // The emitted emitter or technique: kind and name come from the script, the component is
    // looked up by prepare.
    uint32_t getEmitsKind() const { return _emitsKind; }
    void setEmitsKind(uint32_t kind) { _emitsKind = kind; }
    const std::string& getEmitsName() const { return _emitsName; }
    void setEmitsName(const std::string& name);
    Ref* getEmitsComponent() const { return _emitsComponent; }

    // A template of emitted emitters never emits on its own.
    bool isMarkedForEmission() const { return _markedForEmission; }
    void setMarkedForEmission(bool marked) { _markedForEmission = marked; }

    const Vec4& getColor() const { return _color; }
    void setColor(const Vec4& color) { _color = color; }
    const Vec4& getColorRangeStart() const { return _colorRangeStart; }
    void setColorRangeStart(const Vec4& color);
    const Vec4& getColorRangeEnd() const { return _colorRangeEnd; }
    void setColorRangeEnd(const Vec4& color);
    bool isColorRangeSet() const { return _colorRangeSet; }

    uint16_t getTextureCoords() const { return _textureCoords; }
    void setTextureCoords(uint16_t frame) { _textureCoords = frame; }
    uint16_t getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsStart(uint16_t frame);
    uint16_t getTextureCoordsEnd() const { return _textureCoordsEnd; }
    void setTextureCoordsEnd(uint16_t frame);
    bool isTextureCoordsRangeSet() const { return _textureCoordsRangeSet; }

    bool isAutoDirection() const { return _autoDirection; }
    void setAutoDirection(bool autoDirection) { _autoDirection = autoDirection; }
    bool isKeepLocal() const { return _keepLocal; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    // Emit the whole rate at once, one time per start, instead of per second.
    bool isForceEmission() const { return _forceEmission; }
    void setForceEmission(bool forceEmission);

    // The first call after construction also fixes the state every start restores.
    void setEnabled(bool enabled) override;
    bool isEnabledAtStart() const { return _enabledAtStart; }
    // Disabled with nothing to enable it again: the technique skips its preUpdate.
    bool isFinished() const { return !_isEnabled && !_repeatDelaySet; }

    float getEmissionRemainder() const { return _emissionRemainder; }
    float getDurationLeft() const { return _durationLeft; }
    float getRepeatDelayLeft() const { return _repeatDelayLeft; }

    // Moves the particle with this emitter when it keeps its particles local; false when it does not.
    bool makeParticleLocal(PUParticle3D* particle);

protected:
    PUEmitter();

    // The create operations of the kinds: a new emitter (null when out of memory), autoreleased.
    template <class T>
    static T* autoreleased(T* emitter) {
        if (emitter) {
            emitter->autorelease();
        }
        return emitter;
    }
    // The clone of every kind: a new emitter of the kind with this one's settings.
    template <class T>
    T* cloneInto(T* created) {
        if (created) {
            copyAttributesTo(created);
        }
        return created;
    }

    // The technique's elapsed time, at which the dynamic attributes are read (0 before the emitter joins one).
    float elapsedTime() const;
    // The technique's derived orientation (identity while the emitter belongs to none).
    Quaternion techniqueOrientation() const;
    // The spread of one particle's direction, in radians.
    float randomSpreadAngle() const;
    // Restarts the duration or the repeat delay after the enabled state changed.
    void refreshTimers();

    Vec3 _position;
    Vec3 _lastDerivedPosition;
    Vec3 _positionDelta;
    Vec3 _derivedPosition;
    Vec3 _emitterScale{1.0f, 1.0f, 1.0f};
    std::string _typeName;
    std::string _name;
    Vec3 _direction{0.0f, 1.0f, 0.0f};
    Vec3 _givenDirection{0.0f, 1.0f, 0.0f};
    Quaternion _orientation;
    Quaternion _orientationRangeStart;
    Quaternion _orientationRangeEnd;
    bool _orientationRangeSet = false;
    PUDynamicAttribute* _angle = nullptr;
    PUDynamicAttribute* _emissionRate = nullptr;
    std::string _emitsName;
    PUDynamicAttribute* _timeToLive = nullptr;
    PUDynamicAttribute* _mass = nullptr;
    PUDynamicAttribute* _velocity = nullptr;
    PUDynamicAttribute* _duration = nullptr;
    PUDynamicAttribute* _repeatDelay = nullptr;
    PUDynamicAttribute* _allParticleDimensions = nullptr;
    bool _allParticleDimensionsSet = false;
    PUDynamicAttribute* _particleWidth = nullptr;
    bool _particleWidthSet = false;
    PUDynamicAttribute* _particleHeight = nullptr;
    bool _particleHeightSet = false;
    PUDynamicAttribute* _particleDepth = nullptr;
    bool _particleDepthSet = false;
    Vec3 _upVector;
    float _emissionRemainder = 0.0f;
    float _durationLeft = 0.0f;
    bool _durationSet = false;
    float _repeatDelayLeft = 0.0f;
    bool _repeatDelaySet = false;
    bool _autoDirection = false;
    bool _forceEmission = false;
    bool _forceEmissionAtStart = false;
    bool _forceEmissionDone = false;
    bool _forceEmissionDoneAtStart = false;
    Vec4 _color{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _colorRangeStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 _colorRangeEnd{1.0f, 1.0f, 1.0f, 1.0f};
    bool _colorRangeSet = false;
    bool _keepLocal = false;
    uint16_t _textureCoords = 0;
    uint16_t _textureCoordsStart = 0;
    uint16_t _textureCoordsEnd = 0;
    bool _textureCoordsRangeSet = false;
    bool _enabledAtStart = true;
    bool _enabledAtStartCaptured = false;
    uint32_t _emitsKind = EMITS_VISUAL_PARTICLE;
    Ref* _emitsComponent = nullptr;
    bool _markedForEmission = false;
};

}  // namespace bolt
