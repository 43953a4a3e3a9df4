/*
 * Turns script properties into setter calls on a PURandomiser. Each property answers to two
 * keywords, and its value reaches the affector through a callback handed to the matching apply
 * helper, whose result is returned.
 */
#include "bolt/particle3d/affectors/motion/PURandomiserTranslator.h"

#include "bolt/particle3d/affectors/motion/PURandomiser.h"

namespace bolt {

bool PURandomiserTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PURandomiser>(node);
    // Without a randomiser to fill in, the property is declined.
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_MAX_DEVIATION_X, KW_RAND_AFF_MAX_DEVIATION_X)) {
        return Common::applyFloat(node, [affector](float value) { affector->setMaxDeviationX(value); });
    }
    if (Common::isEitherKeyword(node, KW_MAX_DEVIATION_Y, KW_RAND_AFF_MAX_DEVIATION_Y)) {
        return Common::applyFloat(node, [affector](float value) { affector->setMaxDeviationY(value); });
    }
    if (Common::isEitherKeyword(node, KW_MAX_DEVIATION_Z, KW_RAND_AFF_MAX_DEVIATION_Z)) {
        return Common::applyFloat(node, [affector](float value) { affector->setMaxDeviationZ(value); });
    }
    if (Common::isEitherKeyword(node, KW_TIME_STEP, KW_RAND_AFF_TIME_STEP)) {
        // Going through the setter also primes the elapsed time, so a step read from a script does
        // not delay the first jitter.
        return Common::applyFloat(node, [affector](float value) { affector->setTimeStep(value); });
    }
    if (Common::isEitherKeyword(node, KW_USE_DIRECTION, KW_RAND_AFF_DIRECTION)) {
        return Common::applyBool(node, [affector](bool value) { affector->setRandomDirection(value); });
    }
    return false;
}

bool PURandomiserTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    // A randomiser has no settings written as nested objects, so every object is declined.
    return false;
}

}  // namespace bolt
