#pragma once

#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

// Finds a component of a particle system by asking `lookup` first of the handler's own technique,
// then of every technique child of that technique's parent system, in child order (the own technique
// may be asked twice). Null when nothing answers or there is no parent. `holder`, when given,
// receives the technique that answered. Nothing is cached: every event searches again.
template <class Lookup>
auto findInTechniques(PUParticleSystem3D* technique, Lookup lookup, PUParticleSystem3D** holder = nullptr)
    -> decltype(lookup(technique)) {
    if (technique == nullptr) {
        return nullptr;
    }
    if (auto* found = lookup(technique)) {
        if (holder != nullptr) {
            *holder = technique;
        }
        return found;
    }
    PUParticleSystem3D* parent = technique->getParentParticleSystem();
    if (parent == nullptr) {
        return nullptr;
    }
    for (Node* child : parent->getChildren()) {
        auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
        if (sibling == nullptr) {
            continue;
        }
        if (auto* found = lookup(sibling)) {
            if (holder != nullptr) {
                *holder = sibling;
            }
            return found;
        }
    }
    return nullptr;
}

}  // namespace bolt
