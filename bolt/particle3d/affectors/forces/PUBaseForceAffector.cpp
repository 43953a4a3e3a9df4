/*
 * Copies the force settings to another affector, which must be a PUBaseForceAffector because the
 * cast is unchecked.
 */
#include "bolt/particle3d/affectors/forces/PUBaseForceAffector.h"

namespace bolt {

void PUBaseForceAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUBaseForceAffector*>(affector);
    target->_forceVector = _forceVector;
    target->_forceApplication = _forceApplication;
}

}  // namespace bolt
