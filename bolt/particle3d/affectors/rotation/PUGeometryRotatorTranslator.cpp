/*
 * Fills in a PUGeometryRotator from script nodes. Plain properties cover the axis, the choice of a
 * speed per particle and a fixed speed, while a nested object can supply a speed attribute that
 * varies.
 */
#include "bolt/particle3d/affectors/rotation/PUGeometryRotatorTranslator.h"

#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"

namespace bolt {

bool PUGeometryRotatorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUGeometryRotator>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_USE_OWN_ROTATION, KW_GEOM_ROT_USE_OWN_ROTATION)) {
        return Common::applyBool(node, [affector](bool value) { affector->setUseOwnRotationSpeed(value); });
    }
    if (Common::isEitherKeyword(node, KW_ROTATION_SPEED, KW_GEOM_ROT_ROTATION_SPEED)) {
        PUDynamicAttribute* speed = readFixedAttribute(node);
        // Returning before the setter keeps the attribute the rotator already owns.
        if (!speed) return false;
        affector->setRotationSpeed(speed);
        return true;
    }
    if (Common::isEitherKeyword(node, KW_ROTATION_AXIS, KW_GEOM_ROT_AXIS)) {
        // Setting an axis also turns off the random axis and starting orientation, so leaving the
        // property out of a script is what selects them.
        return Common::applyVec3(node, [affector](const Vec3& axis) { affector->setRotationAxis(axis); });
    }
    return false;
}

bool PUGeometryRotatorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUGeometryRotator>(node);
    PUObjectAbstractNode* object = objectNamed(node, KW_ROTATION_SPEED, KW_GEOM_ROT_ROTATION_SPEED);
    if (!affector || !object) return false;
    // On a failed translation the earlier speed remains, yet the object is still reported as
    // handled.
    if (PUDynamicAttribute* speed = translateAttribute(compiler, object)) affector->setRotationSpeed(speed);
    return true;
}

}  // namespace bolt
