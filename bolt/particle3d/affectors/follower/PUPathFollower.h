#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUHermiteSpline.h"

namespace bolt {

// Moves every particle along a spline in step with its age: each frame adds the stretch of the
// path that the particle's life advanced by, so the path is followed relative to where the
// particle already is.
class PUPathFollower : public PUAffector {
public:
    static PUPathFollower* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void addPoint(const Vec3& point) { _spline.addPoint(point); }
    const PUHermiteSpline& getSpline() const { return _spline; }

protected:
    PUPathFollower() = default;
    ~PUPathFollower() override = default;

    PUHermiteSpline _spline;
};

}  // namespace bolt
