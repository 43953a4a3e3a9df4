/*
 * Passes the one numeric property of a collision-avoidance affector on to setRadius.
 */
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffectorTranslator.h"

#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"

namespace bolt {

bool PUCollisionAvoidanceAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/,
                                                                 PUAbstractNode* node) {
    auto* affector = affectorOf<PUCollisionAvoidanceAffector>(node);
    // A node without a matching affector and one with another keyword are both turned down,
    // leaving the radius unchanged.
    if (!affector || !Common::isEitherKeyword(node, KW_AVOIDANCE_RADIUS, KW_AVOIDANCE_RADIUS)) return false;
    return Common::applyFloat(node, [affector](float value) { affector->setRadius(value); });
}

// Nested objects are refused, since the radius is read from a plain property only.
bool PUCollisionAvoidanceAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                               PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
