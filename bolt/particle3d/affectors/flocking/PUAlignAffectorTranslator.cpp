/*
 * Passes the one boolean property of an align affector on to setResize.
 */
#include "bolt/particle3d/affectors/flocking/PUAlignAffectorTranslator.h"

#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"

namespace bolt {

bool PUAlignAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUAlignAffector>(node);
    // Either the general resize keyword or the align-specific one is accepted; other properties
    // are reported as not handled.
    if (!affector || !Common::isEitherKeyword(node, KW_RESIZE, KW_ALIGN_AFF_RESIZE)) return false;
    return Common::applyBool(node, [affector](bool value) { affector->setResize(value); });
}

// No nested object is recognised here.
bool PUAlignAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
