/*
 * Computes a particle's colour afresh on each call from the two table entries around its age
 * fraction, then writes it to the particle. The table is a map sorted by age, so one lookup finds
 * the segment; an empty table leaves the particle as it is.
 */
#include "bolt/particle3d/affectors/colour/PUColorAffector.h"

#include <iterator>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUColorAffector* PUColorAffector::create() {
    auto* affector = new (std::nothrow) PUColorAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUColorAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_colourMap.empty()) return;
    const float age = (particle->lifeSpan - particle->lifeLeft) / particle->lifeSpan;
    // The last entry whose key is not above the age; before the first key the first segment is
    // extended backwards.
    auto from = _colourMap.upper_bound(age);
    if (from != _colourMap.begin()) --from;
    Vec4 colour = from->second;
    auto to = std::next(from);
    if (to != _colourMap.end()) {
        // With keys 0.2 and 0.6, age 0.3 gives a fraction of 0.25 and age 0.1 gives -0.25. From
        // the last key on there is no next entry, and that last colour holds.
        const float fraction = (age - from->first) / (to->first - from->first);
        colour = from->second + (to->second - from->second) * fraction;
    }
    if (_colourOperation == ColorOperation::Multiply) {
        // The tint starts from the emitted colour, not the current one, so repeated updates do not
        // compound it.
        const Vec4& emitted = particle->emissionColor;
        colour = Vec4(colour.x * emitted.x, colour.y * emitted.y, colour.z * emitted.z, colour.w * emitted.w);
    }
    particle->color = colour;
}

void PUColorAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* colour = static_cast<PUColorAffector*>(affector);
    colour->_colourMap = _colourMap;
    colour->_colourOperation = _colourOperation;
}

}  // namespace bolt
