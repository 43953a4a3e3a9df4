#pragma once

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits particles along the segment from the emitter to the emitter plus `end`: at random points,
// or, with an increment range, one walk from start to end per run in random steps; optionally
// pushed sideways by up to a maximum deviation. The segment does not turn with the technique.
class PULineEmitter : public PUEmitter {
public:
    static PULineEmitter* create();

    const Vec3& getEnd() const { return _end; }
    void setEnd(const Vec3& end);
    float getMaxDeviation() const { return _maxDeviation; }
    void setMaxDeviation(float maxDeviation);
    float getMinIncrement() const { return _minIncrement; }
    void setMinIncrement(float minIncrement);
    float getMaxIncrement() const { return _maxIncrement; }
    void setMaxIncrement(float maxIncrement);
    // The incremental walk has reached the end (checked once per update).
    bool isDone() const { return _done; }

    void onSystemStart() override;
    void onRescaled(const Vec3& scale) override;
    unsigned int countParticlesToEmit(float deltaTime) override;
    void assignParticlePosition(PUParticle3D* particle) override;
    void assignParticleDirection(PUParticle3D* particle) override;
    PULineEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    PULineEmitter() = default;

    Vec3 _end;
    Vec3 _perpendicular;
    float _maxDeviation = 0.0f;
    float _minIncrement = 0.0f;
    float _maxIncrement = 0.0f;
    float _increment = 0.0f;
    bool _done = false;
    bool _first = true;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation = 0.0f;
    float _scaledMinIncrement = 0.0f;
    float _scaledIncrementRange = 0.0f;
    float _scaledLength = 0.0f;
};

// "end", "max_increment", "min_increment", "max_deviation" (or the "line_em_" forms).
class PULineEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
