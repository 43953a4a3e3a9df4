/*
 * Hands the minimum and maximum distance of a particle follower from a script node to its setters;
 * a missing affector or an unknown property gives false and changes nothing.
 */
#include "bolt/particle3d/affectors/follower/PUParticleFollowerTranslator.h"

#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"

namespace bolt {

bool PUParticleFollowerTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUParticleFollower>(node);
    if (!affector) return false;
    // Both keywords lead to the same setter, so if a script uses both, the one handled last wins.
    if (Common::isEitherKeyword(node, KW_MIN_DISTANCE, KW_FOLLOWER_MIN_DISTANCE)) {
        return Common::applyFloat(node, [affector](float value) { affector->setMinDistance(value); });
    }
    if (Common::isEitherKeyword(node, KW_MAX_DISTANCE, KW_FOLLOWER_MAX_DISTANCE)) {
        return Common::applyFloat(node, [affector](float value) { affector->setMaxDistance(value); });
    }
    return false;
}

bool PUParticleFollowerTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                     PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
