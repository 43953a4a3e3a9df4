#pragma once

#include <cstdint>

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Steps each particle's texture frame through a range of cells: in a loop, up and down, or at
// random; either all particles together at a common time step, or each at a pace set at its
// emission from its time to live.
class PUTextureAnimator : public PUAffector {
public:
    enum class TextureAnimationType : int32_t { Loop = 0, UpDown = 1, Random = 2 };

    static PUTextureAnimator* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onParticleEmitted(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setAnimationTimeStep(float timeStep) {
        _animationTimeStep = timeStep;
        _animationTimeStepSet = true;
    }
    float getAnimationTimeStep() const { return _animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _animationTimeStepSet; }
    void setTextureAnimationType(TextureAnimationType type) { _textureAnimationType = type; }
    TextureAnimationType getTextureAnimationType() const { return _textureAnimationType; }
    void setTextureCoordsStart(uint16_t start) { _textureCoordsStart = start; }
    uint16_t getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsEnd(uint16_t end) { _textureCoordsEnd = end; }
    uint16_t getTextureCoordsEnd() const { return _textureCoordsEnd; }
    void setStartRandom(bool startRandom) { _startRandom = startRandom; }
    bool isStartRandom() const { return _startRandom; }

protected:
    PUTextureAnimator() = default;
    ~PUTextureAnimator() override = default;

    uint16_t randomFrame() const;
    void advanceFrame(PUParticle3D* particle) const;

    float _animationTimeStep = 0.0f;
    float _animationTimeStepCount = 0.0f;
    bool _startRandom = true;
    bool _animationTimeStepSet = false;
    bool _nextFrame = false;
    TextureAnimationType _textureAnimationType = TextureAnimationType::Loop;
    uint16_t _textureCoordsStart = 0;
    uint16_t _textureCoordsEnd = 0;
};

}  // namespace bolt
