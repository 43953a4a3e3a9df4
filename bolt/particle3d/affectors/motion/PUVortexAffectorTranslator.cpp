/*
 * Fills in a PUVortexAffector from script nodes. The axis arrives as a property, while the speed
 * may be a property with a fixed value or a nested object describing an attribute; both forms end
 * in setRotationSpeed, which takes ownership.
 */
#include "bolt/particle3d/affectors/motion/PUVortexAffectorTranslator.h"

#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"

namespace bolt {

bool PUVortexAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUVortexAffector>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_ROTATION_AXIS, KW_VORTEX_AFF_VECTOR)) {
        return Common::applyVec3(node, [affector](const Vec3& axis) { affector->setRotationVector(axis); });
    }
    if (Common::isEitherKeyword(node, KW_ROTATION_SPEED, KW_VORTEX_AFF_SPEED)) {
        PUDynamicAttribute* speed = readFixedAttribute(node);
        // An unreadable value leaves the earlier speed in place.
        if (!speed) return false;
        affector->setRotationSpeed(speed);
        return true;
    }
    return false;
}

bool PUVortexAffectorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUVortexAffector>(node);
    PUObjectAbstractNode* object = objectNamed(node, KW_ROTATION_SPEED, KW_VORTEX_AFF_SPEED);
    if (!affector || !object) return false;
    if (PUDynamicAttribute* speed = translateAttribute(compiler, object)) affector->setRotationSpeed(speed);
    // A recognised object counts as handled even if it yields no attribute; the speed then stays
    // as it was.
    return true;
}

}  // namespace bolt
