/*
 * Shared helpers that turn script nodes into values for the affector translators. A rate arrives
 * either as a plain property, read by readFixedAttribute, or as a nested object, which objectNamed
 * recognises and translateAttribute converts. Both ways give the caller an attribute to own, or
 * null.
 */
#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttributeTranslator.h"
#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptKeywordTable.h"

namespace bolt {

PUObjectAbstractNode* PUAffectorKindTranslator::objectNamed(PUAbstractNode* node, unsigned keyword,
                                                            unsigned otherKeyword) {
    // The node type is checked first because the static_cast below does no checking of its own.
    if (!node || node->type != PUAbstractNode::Object) return nullptr;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const bool named = PUScriptKeywordTable::matches(object->className, keyword) ||
                       PUScriptKeywordTable::matches(object->className, otherKeyword);
    return named ? object : nullptr;
}

PUDynamicAttribute* PUAffectorKindTranslator::readFixedAttribute(PUAbstractNode* property) {
    float value = 0.0f;
    // Returning before anything is allocated means a malformed property leaves nothing to release.
    if (!Common::readFloat(property, value)) return nullptr;
    return affector_attributes::fixedValue(value);
}

PUDynamicAttribute* PUAffectorKindTranslator::translateAttribute(PUScriptCompiler* compiler,
                                                                 PUObjectAbstractNode* object) {
    PUDynamicAttributeTranslator translator;
    translator.translateNode(compiler, object);
    return translator.getDynamicAttribute();
}

}  // namespace bolt
