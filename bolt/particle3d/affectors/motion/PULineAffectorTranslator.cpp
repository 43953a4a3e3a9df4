/*
 * Maps the line affector's script properties to its setters. Each setting has a general and a
 * prefixed keyword, and a property that matches none of them is reported as not handled.
 */
#include "bolt/particle3d/affectors/motion/PULineAffectorTranslator.h"

#include "bolt/particle3d/affectors/motion/PULineAffector.h"

namespace bolt {

bool PULineAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PULineAffector>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_MAX_DEVIATION, KW_LINE_AFF_MAX_DEVIATION)) {
        // Going through the setter also updates the scaled deviation that affectParticle uses.
        return Common::applyFloat(node, [affector](float value) { affector->setMaxDeviation(value); });
    }
    if (Common::isEitherKeyword(node, KW_TIME_STEP, KW_LINE_AFF_TIME_STEP)) {
        return Common::applyFloat(node, [affector](float value) { affector->setTimeStep(value); });
    }
    if (Common::isEitherKeyword(node, KW_END, KW_LINE_AFF_END)) {
        return Common::applyVec3(node, [affector](const Vec3& end) { affector->setEnd(end); });
    }
    if (Common::isEitherKeyword(node, KW_DRIFT, KW_LINE_AFF_DRIFT)) {
        // The setter stores the complement too: a drift of 0.25 keeps 0.75 of the old position.
        return Common::applyFloat(node, [affector](float value) { affector->setDrift(value); });
    }
    return false;
}

bool PULineAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    // All settings are plain properties, so nested objects are refused.
    return false;
}

}  // namespace bolt
