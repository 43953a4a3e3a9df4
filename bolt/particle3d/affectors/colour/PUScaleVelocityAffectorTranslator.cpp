/*
 * Fills a scale-velocity affector from its script node. The velocity scale may be a plain
 * property, read as a fixed attribute, or a nested object translated into one; the two switches
 * are boolean properties.
 */
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffectorTranslator.h"

#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"

namespace bolt {

bool PUScaleVelocityAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/,
                                                            PUAbstractNode* node) {
    auto* affector = affectorOf<PUScaleVelocityAffector>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_VELOCITY_SCALE, KW_VELOCITY_SCALE)) {
        PUDynamicAttribute* scale = readFixedAttribute(node);
        // Refusing here keeps the affector's earlier scale, as no setter has run yet.
        if (!scale) return false;
        affector->setVelocityScale(scale);
        return true;
    }
    // The keyword is passed twice because this property has no alternative one.
    if (Common::isEitherKeyword(node, KW_SINCE_START_SYSTEM, KW_SINCE_START_SYSTEM)) {
        return Common::applyBool(node, [affector](bool value) { affector->setSinceStartSystem(value); });
    }
    if (Common::isEitherKeyword(node, KW_STOP_AT_FLIP, KW_STOP_AT_FLIP)) {
        return Common::applyBool(node, [affector](bool value) { affector->setStopAtFlip(value); });
    }
    return false;
}

bool PUScaleVelocityAffectorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUScaleVelocityAffector>(node);
    PUObjectAbstractNode* object = objectNamed(node, KW_VELOCITY_SCALE, KW_VELOCITY_SCALE);
    if (!affector || !object) return false;
    // The object was recognised by its name, so it is reported as handled even if no attribute
    // results and the old scale remains.
    if (PUDynamicAttribute* scale = translateAttribute(compiler, object)) affector->setVelocityScale(scale);
    return true;
}

}  // namespace bolt
