/*
 * Passes the gravity keyword of a script to the gravity affector that owns the property, and
 * reports everything else as not handled.
 */
#include "bolt/particle3d/affectors/motion/PUGravityAffectorTranslator.h"

#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"

namespace bolt {

bool PUGravityAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUGravityAffector>(node);
    if (!affector) return false;
    // Gravity has a single spelling, so the same keyword fills both places.
    if (Common::isEitherKeyword(node, KW_GRAVITY, KW_GRAVITY)) {
        return Common::applyFloat(node, [affector](float value) { affector->setGravity(value); });
    }
    return false;
}

bool PUGravityAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                    PUAbstractNode* /*node*/) {
    // No nested object is accepted here.
    return false;
}

}  // namespace bolt
