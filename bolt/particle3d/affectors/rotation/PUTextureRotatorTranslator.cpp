/*
 * Fills in a PUTextureRotator from script nodes. The starting angle and the speed can each be
 * written as a property with a fixed value or as a nested object, so both handlers share one
 * lookup from keyword to setter and differ in how they obtain the attribute.
 */
#include "bolt/particle3d/affectors/rotation/PUTextureRotatorTranslator.h"

#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"
#include "bolt/particle3d/script/PUAbstractNode.h"

namespace bolt {

namespace texture_rotator_translator_detail {

using AttributeSetter = void (PUTextureRotator::*)(PUDynamicAttribute*);

// The attribute a keyword (a property's name or a nested object's class name) sets, or null.
AttributeSetter attributeSetterFor(const std::string& keyword) {
    // Capturing the keyword by reference is enough, since the lambda does not outlive this call.
    auto is = [&keyword](unsigned index) { return PUScriptKeywordTable::matches(keyword, index); };
    if (is(KW_ROTATION_SPEED) || is(KW_TEX_ROT_SPEED)) return &PUTextureRotator::setRotationSpeed;
    if (is(KW_ROTATION) || is(KW_TEX_ROT_ROTATION)) return &PUTextureRotator::setRotation;
    return nullptr;
}

}  // namespace texture_rotator_translator_detail

bool PUTextureRotatorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUTextureRotator>(node);
    // The node type is checked first because the name is reached through a static_cast, which does
    // no check of its own.
    if (!affector || node->type != PUAbstractNode::Property) return false;
    if (Common::isEitherKeyword(node, KW_USE_OWN_ROTATION, KW_TEX_ROT_USE_OWN_ROTATION)) {
        return Common::applyBool(node, [affector](bool value) { affector->setUseOwnRotationSpeed(value); });
    }
    const std::string& name = static_cast<PUPropertyAbstractNode*>(node)->name;
    // The setter is found before the value is read, so an unknown keyword creates no attribute
    // that nobody would own.
    if (auto setter = texture_rotator_translator_detail::attributeSetterFor(name)) {
        PUDynamicAttribute* attribute = readFixedAttribute(node);
        // A value that cannot be read leaves the current attribute untouched.
        if (!attribute) return false;
        (affector->*setter)(attribute);
        return true;
    }
    return false;
}

bool PUTextureRotatorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUTextureRotator>(node);
    if (!affector || node->type != PUAbstractNode::Object) return false;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // For an object the keyword is its class name, and the same two spellings per attribute apply.
    auto setter = texture_rotator_translator_detail::attributeSetterFor(object->className);
    if (!setter) return false;
    if (PUDynamicAttribute* attribute = translateAttribute(compiler, object)) (affector->*setter)(attribute);
    // Once the keyword is known the object is reported as handled, whether or not an attribute
    // came out of it.
    return true;
}

}  // namespace bolt
