/*
 * Starts particles at listed offsets, multiplied by the emitter's scale and added to its derived
 * position. In random mode the entries can repeat without end. Otherwise _nextIndex walks the
 * list: countParticlesToEmit() never asks for more than is left, assignParticlePosition() uses up
 * one entry per particle, and onSystemStart() rewinds the walk.
 */
#include "bolt/particle3d/emitters/PUPositionEmitter.h"

#include <algorithm>
#include <new>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

PUPositionEmitter* PUPositionEmitter::create() { return autoreleased(new (std::nothrow) PUPositionEmitter()); }

// Once the list is full, further positions are dropped without any report to the caller.
void PUPositionEmitter::addPosition(const Vec3& position) {
    if (_positions.size() < MAX_POSITIONS) {
        _positions.push_back(position);
    }
}

void PUPositionEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    _nextIndex = 0;
}

unsigned int PUPositionEmitter::countParticlesToEmit(float deltaTime) {
    // Without positions, or with every position used, the base count (and its timers) does not run.
    if (_positions.empty()) {
        return 0;
    }
    if (_randomPosition) {
        return PUEmitter::countParticlesToEmit(deltaTime);
    }
    const auto count = static_cast<unsigned int>(_positions.size());
    if (_nextIndex >= count) {
        return 0;
    }
    const unsigned int wanted = PUEmitter::countParticlesToEmit(deltaTime);
    // With 10 positions, _nextIndex at 8 and 5 particles wanted, 2 are emitted. The narrowing
    // loses nothing, as MAX_POSITIONS keeps the count within 16 bits.
    return static_cast<uint16_t>(std::min(wanted, count - _nextIndex));
}

void PUPositionEmitter::assignParticlePosition(PUParticle3D* particle) {
    using namespace pu_emitter_detail;
    if (_positions.empty()) {
        return;
    }
    const auto count = static_cast<unsigned int>(_positions.size());
    if (_randomPosition) {
        // Scaled by count - 1, so the last entry of two or more is never picked.
        const auto index = static_cast<unsigned int>(randomFraction() * static_cast<float>(count - 1));
        // The index is kept within the list whatever the rounding; a single entry always gives
        // index 0.
        particle->position = getDerivedPosition() + multiplyComponents(_positions[std::min(index, count - 1)], _emitterScale);
    } else if (_nextIndex < count) {
        // Once the list is used up, a particle keeps the position it has and the index stays put.
        particle->position = getDerivedPosition() + multiplyComponents(_positions[_nextIndex], _emitterScale);
        ++_nextIndex;
    }
    particle->emissionPosition = particle->position;
}

PUPositionEmitter* PUPositionEmitter::clone() { return cloneInto(create()); }

void PUPositionEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PUPositionEmitter*>(emitter);
    if (!target) {
        return;
    }
    // _nextIndex is not copied, so a fresh clone begins its walk at the first entry.
    target->_randomPosition = _randomPosition;
    target->_positions = _positions;
}

bool PUPositionEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* emitter = emitterOfProperty<PUPositionEmitter>(node);
    if (!emitter) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_ADD_POSITION)) {
        return applyVec3(emitter, property, &PUPositionEmitter::addPosition);
    }
    if (isKeyword(property, KW_RANDOM_POSITION)) {
        return applyBool(emitter, property, &PUPositionEmitter::setRandomPosition);
    }
    return false;
}

}  // namespace bolt
