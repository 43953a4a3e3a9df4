#pragma once

#include <cstdint>

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Holds one force vector and how it is applied to the particles' motion.
class PUBaseForceAffector : public PUAffector {
public:
    enum ForceApplication : int32_t {
        // The motion becomes the mean of itself and the force.
        Average = 0,
        // The force, scaled by the step, is added to the motion.
        Add = 1,
    };

    static constexpr Vec3 kDefaultForceVector{0.0f, 0.0f, 0.0f};

    void copyAttributesTo(PUAffector* affector) override;

    void setForceVector(const Vec3& forceVector) { _forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceVector; }
    void setForceApplication(ForceApplication application) { _forceApplication = application; }
    ForceApplication getForceApplication() const { return _forceApplication; }

protected:
    PUBaseForceAffector() = default;

    Vec3 _forceVector = kDefaultForceVector;
    // The force for the current update, refreshed by preUpdate.
    Vec3 _scaledVector;
    ForceApplication _forceApplication = Add;
};

}  // namespace bolt
