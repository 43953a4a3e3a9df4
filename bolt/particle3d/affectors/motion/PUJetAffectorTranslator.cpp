/*
 * Reads the jet affector's acceleration, written either as one number or as a nested dynamic
 * attribute. Both handlers end in setAcceleration, which takes ownership of the new attribute.
 */
#include "bolt/particle3d/affectors/motion/PUJetAffectorTranslator.h"

#include "bolt/particle3d/affectors/motion/PUJetAffector.h"

namespace bolt {

bool PUJetAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUJetAffector>(node);
    if (!affector || !Common::isEitherKeyword(node, KW_ACCELERATION, KW_JET_AFF_ACCEL)) return false;
    PUDynamicAttribute* acceleration = readFixedAttribute(node);
    // A value that cannot be read leaves the current acceleration in place.
    if (!acceleration) return false;
    affector->setAcceleration(acceleration);
    return true;
}

bool PUJetAffectorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUJetAffector>(node);
    PUObjectAbstractNode* object = objectNamed(node, KW_ACCELERATION, KW_JET_AFF_ACCEL);
    if (!affector || !object) return false;
    if (PUDynamicAttribute* acceleration = translateAttribute(compiler, object))
        affector->setAcceleration(acceleration);
    // The object counts as handled even when no attribute was built; the affector then keeps its
    // earlier one.
    return true;
}

}  // namespace bolt
