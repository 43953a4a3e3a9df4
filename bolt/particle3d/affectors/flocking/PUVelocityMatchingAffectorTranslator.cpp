/*
 * Passes the one numeric property of a velocity-matching affector on to setRadius.
 */
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffectorTranslator.h"

#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"

namespace bolt {

bool PUVelocityMatchingAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/,
                                                               PUAbstractNode* node) {
    auto* affector = affectorOf<PUVelocityMatchingAffector>(node);
    // Both the general radius keyword and the one specific to velocity matching lead to the same
    // setter.
    if (!affector || !Common::isEitherKeyword(node, KW_RADIUS, KW_VELOCITY_MATCHING_RADIUS)) return false;
    return Common::applyFloat(node, [affector](float value) { affector->setRadius(value); });
}

// Nested objects are refused, since the radius is read from a plain property only.
bool PUVelocityMatchingAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                             PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
