/*
 * Picks a random point inside a box for each emitted particle and leaves the other emission steps
 * to the base class. The setters cache half extents, and assignParticlePosition uses them to turn
 * three random fractions into an offset from the centre, which is scaled by the emitter, turned
 * with the technique and added to the derived position. The translator feeds the same setters from
 * script properties.
 */
#include "bolt/particle3d/emitters/BTPUBoxEmitter.h"

#include <new>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

BTPUBoxEmitter* BTPUBoxEmitter::create() { return autoreleased(new (std::nothrow) BTPUBoxEmitter()); }

// Both values must change together, because the position step reads only the half: a width of 100
// gives offsets from -50 to 50.
void BTPUBoxEmitter::setWidth(float width) {
    _width = width;
    _halfWidth = 0.5f * width;
}

void BTPUBoxEmitter::setHeight(float height) {
    _height = height;
    _halfHeight = 0.5f * height;
}

void BTPUBoxEmitter::setDepth(float depth) {
    _depth = depth;
    _halfDepth = 0.5f * depth;
}

void BTPUBoxEmitter::assignParticlePosition(PUParticle3D* particle) {
    using namespace pu_emitter_detail;
    // Three draws, x then y then z.
    const float rx = randomFraction();
    const float ry = randomFraction();
    const float rz = randomFraction();
    // Each fraction is remapped to the range -1 to 1 first. With rx at 0.75 and a half width of
    // 50, x becomes 0.5 * 50 = 25 before the emitter scale.
    const Vec3 local((2.0f * rx - 1.0f) * _halfWidth * _emitterScale.x, (2.0f * ry - 1.0f) * _halfHeight * _emitterScale.y,
                     (2.0f * rz - 1.0f) * _halfDepth * _emitterScale.z);
    particle->position = getDerivedPosition() + rotateDirection(techniqueOrientation(), local);
    particle->emissionPosition = particle->position;
}

BTPUBoxEmitter* BTPUBoxEmitter::clone() { return cloneInto(create()); }

void BTPUBoxEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* box = dynamic_cast<BTPUBoxEmitter*>(emitter);
    // A target of another kind still receives the base settings copied above.
    if (!box) {
        return;
    }
    box->_height = _height;
    box->_width = _width;
    box->_depth = _depth;
    box->_halfWidth = _halfWidth;
    box->_halfHeight = _halfHeight;
    box->_halfDepth = _halfDepth;
}

bool BTPUBoxEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* box = emitterOfProperty<BTPUBoxEmitter>(node);
    if (!box) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    // Both spellings end in the setter, so the cached half extent follows the scripted value.
    if (isEitherKeyword(property, KW_BOX_WIDTH, KW_BOX_EM_WIDTH)) {
        return applyFloat(box, property, &BTPUBoxEmitter::setWidth);
    }
    if (isEitherKeyword(property, KW_BOX_HEIGHT, KW_BOX_EM_HEIGHT)) {
        return applyFloat(box, property, &BTPUBoxEmitter::setHeight);
    }
    if (isEitherKeyword(property, KW_BOX_DEPTH, KW_BOX_EM_DEPTH)) {
        return applyFloat(box, property, &BTPUBoxEmitter::setDepth);
    }
    return false;
}

}  // namespace bolt
