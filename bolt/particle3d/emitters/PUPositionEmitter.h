#pragma once

#include <vector>

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits particles at listed positions relative to the emitter (not turned with the technique): at
// random entries, or each entry once per run in order.
class PUPositionEmitter : public PUEmitter {
public:
    // A script adds positions one line at a time; more than this are ignored.
    static constexpr size_t MAX_POSITIONS = 10000;

    static PUPositionEmitter* create();

    const std::vector<Vec3>& getPositions() const { return _positions; }
    void addPosition(const Vec3& position);
    bool isRandomPosition() const { return _randomPosition; }
    void setRandomPosition(bool randomPosition) { _randomPosition = randomPosition; }

    void onSystemStart() override;
    unsigned int countParticlesToEmit(float deltaTime) override;
    void assignParticlePosition(PUParticle3D* particle) override;
    PUPositionEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    PUPositionEmitter() = default;

    std::vector<Vec3> _positions;
    bool _randomPosition = true;
    unsigned int _nextIndex = 0;
};

// "add_position" (each occurrence adds one) and "random_position".
class PUPositionEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
