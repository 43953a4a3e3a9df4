/*
 * Turns script properties and nested objects into the rates of a scale affector. Both handlers use
 * the same keyword lookup, which yields the setter to call as a member pointer. A property
 * supplies a fixed rate, a nested object one built by translateAttribute. Either way the setter
 * hands ownership of the attribute to the affector.
 */
#include "bolt/particle3d/affectors/colour/PUScaleAffectorTranslator.h"

#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/script/PUAbstractNode.h"

namespace bolt {

namespace scale_translator_detail {

using RateSetter = void (PUScaleAffector::*)(PUDynamicAttribute*);

// The rate a keyword (a property's name or a nested object's class name) sets, or null.
RateSetter rateSetterFor(const std::string& keyword) {
    if (PUScriptKeywordTable::matches(keyword, KW_XYZ_SCALE)) return &PUScaleAffector::setScaleXYZ;
    if (PUScriptKeywordTable::matches(keyword, KW_X_SCALE)) return &PUScaleAffector::setScaleX;
    if (PUScriptKeywordTable::matches(keyword, KW_Y_SCALE)) return &PUScaleAffector::setScaleY;
    if (PUScriptKeywordTable::matches(keyword, KW_Z_SCALE)) return &PUScaleAffector::setScaleZ;
    return nullptr;
}

}  // namespace scale_translator_detail

bool PUScaleAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUScaleAffector>(node);
    // The type check has to come before the cast below, which reads the name of a property node.
    if (!affector || node->type != PUAbstractNode::Property) return false;
    if (auto setter =
            scale_translator_detail::rateSetterFor(static_cast<PUPropertyAbstractNode*>(node)->name)) {
        PUDynamicAttribute* rate = readFixedAttribute(node);
        // A property that yields no attribute is refused, and the earlier rate and its set flag
        // stay as they were.
        if (!rate) return false;
        (affector->*setter)(rate);
        return true;
    }
    if (Common::isEitherKeyword(node, KW_SINCE_START_SYSTEM, KW_SINCE_START_SYSTEM)) {
        return Common::applyBool(node, [affector](bool value) { affector->setSinceStartSystem(value); });
    }
    return false;
}

bool PUScaleAffectorTranslator::handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* affector = affectorOf<PUScaleAffector>(node);
    if (!affector || node->type != PUAbstractNode::Object) return false;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    auto setter = scale_translator_detail::rateSetterFor(object->className);
    if (!setter) return false;
    // An object with a known class name counts as handled even when no attribute comes out of it;
    // the earlier rate then stays in force.
    if (PUDynamicAttribute* rate = translateAttribute(compiler, object)) (affector->*setter)(rate);
    return true;
}

}  // namespace bolt
