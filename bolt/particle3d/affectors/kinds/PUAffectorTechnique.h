#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

// The technique an affector belongs to, or null before it is added to one.
inline PUParticleSystem3D* techniqueOf(const PUAffector* affector) {
    return static_cast<PUParticleSystem3D*>(affector->getParticleSystem());
}

}  // namespace bolt
