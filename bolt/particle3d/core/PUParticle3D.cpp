/*
 * Keeps a particle's derived values, such as speed, radius and life fraction, and runs the
 * behaviours it owns.
 */
#include "bolt/particle3d/core/PUParticle3D.h"

#include <algorithm>

#include "bolt/particle3d/core/PUBehaviour.h"

namespace bolt {

PUParticle3D::~PUParticle3D() {
    for (PUBehaviour* behaviour : ownBehaviours) behaviour->release();
}

float PUParticle3D::currentSpeed() const {
    // Scales the emission speed by how much the motion has grown: speed 10 with length 6 against 3
    // at emission gives 20.
    float speed = emissionSpeed * motion.length();
    return emissionMotionLength != 0.0f ? speed / emissionMotionLength : speed;
}

void PUParticle3D::setOwnSize(float newWidth, float newHeight, float newDepth) {
    hasOwnSize = true;
    if (newWidth != 0.0f) width = newWidth;
    if (newHeight != 0.0f) height = newHeight;
    if (newDepth != 0.0f) depth = newDepth;
    updateRadius();
}

void PUParticle3D::updateRadius() { radius = 0.5f * std::max(depth, std::max(width, height)); }

// The fraction is set first so behaviours see the current one: 4 left of 10 gives 0.6.
void PUParticle3D::processBehaviours(float deltaTime) {
    // A life span of 0 (a script may give one) counts as fully used rather than dividing by zero.
    lifeFraction = lifeSpan > 0.0f ? (lifeSpan - lifeLeft) / lifeSpan : 1.0f;
    for (PUBehaviour* behaviour : ownBehaviours) behaviour->updateParticle(this, deltaTime);
}

void PUParticle3D::adoptBehaviourTemplates(const std::vector<PUBehaviour*>& templates) {
    for (PUBehaviour* behaviourTemplate : templates) {
        PUBehaviour* copy = behaviourTemplate->clone();
        if (!copy) continue;
        // The clone is autoreleased, so this reference keeps it alive until the destructor
        // releases it.
        copy->retain();
        ownBehaviours.push_back(copy);
    }
}

}  // namespace bolt
