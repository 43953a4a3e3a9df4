/*
 * Steps the texture frame of particles through a range of cells at one of two paces. With a time
 * step set, preUpdate keeps a shared clock and affectParticle moves every particle it is given
 * when that clock ticks. Otherwise onParticleEmitted derives a frame time from the particle's
 * life, and affectParticle counts it down per particle. Both paths end in advanceFrame, which
 * picks the next cell by animation type.
 */
#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorRandom.h"
#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUTextureAnimator* PUTextureAnimator::create() {
    auto* affector = new (std::nothrow) PUTextureAnimator();
    if (affector) affector->autorelease();
    return affector;
}

uint16_t PUTextureAnimator::randomFrame() const {
    return pu_random::frameBetween(_textureCoordsStart, _textureCoordsEnd, affector_random::engineFraction());
}

void PUTextureAnimator::onParticleEmitted(PUParticle3D* particle) {
    particle->frameIndex = _startRandom ? randomFrame() : _textureCoordsStart;
    // The shared clock sets the pace, so no frame time is needed.
    if (_animationTimeStepSet) return;
    const float lifeLeft = particle->lifeLeft;
    const float start = _textureCoordsStart;
    const float end = _textureCoordsEnd;
    switch (_textureAnimationType) {
        case TextureAnimationType::Loop:
            // One pass fills the life: cells 4 to 7 are four frames, so a life of 2 seconds gives
            // 0.5 seconds each.
            particle->frameTime = lifeLeft / (end - start + 1.0f);
            break;
        case TextureAnimationType::UpDown:
            // The end cell is shown once and the start cell twice: 4, 5, 6, 7, 6, 5, 4 makes seven
            // frames, so 3.5 seconds of life gives 0.5 seconds each.
            particle->frameTime = lifeLeft / (2.0f * (end - start) + 1.0f);
            break;
        case TextureAnimationType::Random:
            // The frame drawn at emission is meant to last the whole life.
            particle->frameTime = lifeLeft;
            break;
    }
}

void PUTextureAnimator::preUpdate(float deltaTime) {
    if (!_animationTimeStepSet) return;
    // The tick lasts for one update, so it is cleared before the clock is checked.
    _nextFrame = false;
    _animationTimeStepCount += deltaTime;
    if (_animationTimeStepCount > _animationTimeStep) {
        // Keeping the remainder holds the average pace: with a step of 0.1 and 0.12 gathered, 0.02
        // counts towards the next frame.
        _animationTimeStepCount -= _animationTimeStep;
        _nextFrame = true;
    }
}

void PUTextureAnimator::affectParticle(PUParticle3D* particle, float deltaTime) {
    if (_animationTimeStepSet) {
        if (_nextFrame) advanceFrame(particle);
        return;
    }
    particle->frameTimeElapsed += deltaTime;
    if (particle->frameTimeElapsed > particle->frameTime) {
        particle->frameTimeElapsed -= particle->frameTime;
        advanceFrame(particle);
    }
}

void PUTextureAnimator::advanceFrame(PUParticle3D* particle) const {
    uint16_t& index = particle->frameIndex;
    switch (_textureAnimationType) {
        case TextureAnimationType::Loop:
            // An index at or beyond the end goes back to the start.
            index = index < _textureCoordsEnd ? static_cast<uint16_t>(index + 1) : _textureCoordsStart;
            break;
        case TextureAnimationType::UpDown:
            if (particle->frameStepForward) {
                // At the end the direction flips and the index steps back at once, so the end cell
                // is not repeated: with cells 4 to 7, 7 is followed by 6.
                if (index >= _textureCoordsEnd) {
                    index = static_cast<uint16_t>(index - 1);
                    particle->frameStepForward = false;
                } else {
                    index = static_cast<uint16_t>(index + 1);
                }
            } else {
                if (index <= _textureCoordsStart) {
                    index = static_cast<uint16_t>(index + 1);
                    particle->frameStepForward = true;
                } else {
                    index = static_cast<uint16_t>(index - 1);
                }
            }
            break;
        case TextureAnimationType::Random:
            index = randomFrame();
            break;
    }
}

void PUTextureAnimator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* animator = static_cast<PUTextureAnimator*>(affector);
    // The gathered time and the pending tick stay behind, since they belong to the running state
    // and not to the settings.
    animator->_animationTimeStep = _animationTimeStep;
    animator->_animationTimeStepSet = _animationTimeStepSet;
    animator->_textureAnimationType = _textureAnimationType;
    animator->_textureCoordsStart = _textureCoordsStart;
    animator->_textureCoordsEnd = _textureCoordsEnd;
    animator->_startRandom = _startRandom;
}

}  // namespace bolt
