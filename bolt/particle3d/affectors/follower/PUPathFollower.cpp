#include "bolt/particle3d/affectors/follower/PUPathFollower.h"

#include <algorithm>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUPathFollower* PUPathFollower::create() {
    auto* affector = new (std::nothrow) PUPathFollower();
    if (affector) affector->autorelease();
    return affector;
}

void PUPathFollower::affectParticle(PUParticle3D* particle, float deltaTime) {
    if (_spline.getPointCount() == 0) return;
    const float lifeSpan = particle->lifeSpan;
    // A particle without a life span has no age to place it on the path.
    if (!(lifeSpan > 0.0f)) return;
    const float age = lifeSpan - particle->lifeLeft;
    // The spline is only defined over 0..1: fractions outside it would address points past its end.
    const float from = std::clamp(age / lifeSpan, 0.0f, 1.0f);
    const float to = std::clamp((age + deltaTime) / lifeSpan, 0.0f, 1.0f);
    const Vec3 step = _spline.interpolate(to) - _spline.interpolate(from);
    const Vec3& scale = getScale();
    particle->position += Vec3(scale.x * step.x, scale.y * step.y, scale.z * step.z);
}

void PUPathFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* follower = static_cast<PUPathFollower*>(affector);
    follower->_spline.clear();
    const unsigned count = _spline.getPointCount();
    for (unsigned i = 0; i < count; ++i) follower->_spline.addPoint(_spline.getPoint(i));
}

}  // namespace bolt
