#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffectorTranslator.h"

namespace bolt {

// The flock-centering affector has no keywords and no nested objects of its own.
bool PUFlockCenteringAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/,
                                                             PUAbstractNode* /*node*/) {
    return false;
}

bool PUFlockCenteringAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                           PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
