#pragma once

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits particles on a circle in the emitter's x-z plane, tilted by the plane's normal: at random
// angles, or walking around it by a fixed step per particle.
class PUCircleEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_RADIUS = 100.0f;
    static constexpr float DEFAULT_STEP = 0.1f;

    static PUCircleEmitter* create();

    float getRadius() const { return _radius; }
    void setRadius(float radius) { _radius = radius; }
    // The angle (radians) the walk starts from at every start.
    float getCircleAngle() const { return _circleAngle; }
    void setCircleAngle(float angle);
    float getStep() const { return _step; }
    void setStep(float step) { _step = step; }
    bool isEmitRandom() const { return _emitRandom; }
    void setEmitRandom(bool emitRandom) { _emitRandom = emitRandom; }
    const Vec3& getNormal() const { return _normal; }
    void setNormal(const Vec3& normal);
    const Quaternion& getCircleOrientation() const { return _circleOrientation; }

    // Only restores the start angle: the rate, timers and forced burst carry over from the previous run.
    void onSystemStart() override;
    void assignParticlePosition(PUParticle3D* particle) override;
    void assignParticleDirection(PUParticle3D* particle) override;
    PUCircleEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

    // The rotation that turns `from` onto `to`; half a turn about `fallbackAxis` (or a perpendicular
    // of `from` when that is zero) for opposite directions.
    static Quaternion rotationBetween(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis);

protected:
    PUCircleEmitter() = default;

    float _radius = DEFAULT_RADIUS;
    float _circleAngle = 0.0f;
    float _startAngle = 0.0f;
    float _step = DEFAULT_STEP;
    float _circleX = 0.0f;
    float _circleZ = 0.0f;
    bool _emitRandom = true;
    Quaternion _circleOrientation;
    Vec3 _normal;
};

// "radius", "step", "emit_random", "normal" (or the "circle_em_" forms) and "circle_em_angle".
class PUCircleEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
