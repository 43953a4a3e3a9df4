/*
 * Builds a dynamic attribute from a parsed object node. The object's name decides the class, and
 * each property child is then applied to the new attribute according to its keyword and the
 * attribute's type tag. The result stays in a raw pointer that the next translateNode overwrites
 * without releasing, so the caller has to take it before reusing the translator.
 */
#include "bolt/particle3d/core/PUDynamicAttributeTranslator.h"

#include <new>
#include <string>

#include "bolt/particle3d/core/PUDynamicAttribute.h"

namespace bolt {

namespace dynamic_attribute_translator_detail {

// An unrecognised name, a misspelt one included, falls through to a fixed attribute. That one
// starts at 0, and no property handled here changes its value.
PUDynamicAttribute* createByName(const std::string& name) {
    if (name == "dyn_random") return new (std::nothrow) PUDynamicAttributeRandom();
    if (name == "dyn_curved_linear")
        return new (std::nothrow) PUDynamicAttributeCurved(PUDynamicAttributeCurved::IT_LINEAR);
    if (name == "dyn_curved_spline")
        return new (std::nothrow) PUDynamicAttributeCurved(PUDynamicAttributeCurved::IT_SPLINE);
    if (name == "dyn_oscillate") return new (std::nothrow) PUDynamicAttributeOscillate();
    return new (std::nothrow) PUDynamicAttributeFixed();
}

// The property's single float value, when it has exactly one that converts.
bool singleFloat(const PUPropertyAbstractNode* property, float& out) {
    // The check has to come first: front() is reached only for a property that passed it.
    return PUScriptTranslator::checkPropertyValues(property, PUScriptTranslator::ValueFloat) &&
           PUScriptTranslator::parseFloatValue(property->values.front().get(), out);
}

}  // namespace dynamic_attribute_translator_detail

void PUDynamicAttributeTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    _dynamicAttribute = nullptr;
    if (!node || node->type != PUAbstractNode::Object) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    _dynamicAttribute = dynamic_attribute_translator_detail::createByName(object->name);
    if (!_dynamicAttribute) return;
    // Attached before the children are visited, so the attribute can already be reached through
    // this node during their translation.
    object->context = _dynamicAttribute;
    for (const auto& child : object->children) {
        if (child->type == PUAbstractNode::Object) {
            translateNestedObject(compiler, child.get());
        } else if (child->type == PUAbstractNode::Property) {
            applyProperty(compiler, child.get());
        } else {
            noteUnexpectedAtom(compiler, child.get());
        }
    }
}

// Needs a non-null _dynamicAttribute and a Property node, both of which translateNode ensures. A
// known keyword on the wrong kind, such as min on an oscillating attribute, is dropped quietly;
// only an unknown keyword reaches noteUnexpectedProperty.
void PUDynamicAttributeTranslator::applyProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using dynamic_attribute_translator_detail::singleFloat;
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    const auto type = _dynamicAttribute->getType();
    float value = 0.0f;
    if (isKeyword(property, KW_MIN) || isKeyword(property, KW_MAX)) {
        // The type test guards the cast below. A value that does not convert leaves the limit as
        // it was, and each limit starts at 0, so min and max can be given in either order.
        if (type == PUDynamicAttribute::DAT_RANDOM && singleFloat(property, value)) {
            auto* random = static_cast<PUDynamicAttributeRandom*>(_dynamicAttribute);
            if (isKeyword(property, KW_MIN)) random->setMin(value);
            else random->setMax(value);
        }
    } else if (isKeyword(property, KW_CONTROL_POINT)) {
        Vec2 point;
        // Points are added in script order. Sorting them, and filling the spline of a spline
        // curve, waits for processControlPoints, which is not called here, or for a clone.
        if (type == PUDynamicAttribute::DAT_CURVED && checkPropertyValues(property, ValueVec2) &&
            parseVec2Values(property->values.begin(), property->values.end(), point))
            static_cast<PUDynamicAttributeCurved*>(_dynamicAttribute)->addControlPoint(point.x, point.y);
    } else if (isKeyword(property, KW_OSCILLATE_FREQUENCY) || isKeyword(property, KW_OSCILLATE_PHASE) ||
               isKeyword(property, KW_OSCILLATE_BASE) || isKeyword(property, KW_OSCILLATE_AMPLITUDE)) {
        if (type == PUDynamicAttribute::DAT_OSCILLATE && singleFloat(property, value)) {
            auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(_dynamicAttribute);
            if (isKeyword(property, KW_OSCILLATE_FREQUENCY)) oscillate->setFrequency(value);
            else if (isKeyword(property, KW_OSCILLATE_PHASE)) oscillate->setPhase(value);
            else if (isKeyword(property, KW_OSCILLATE_BASE)) oscillate->setBase(value);
            else oscillate->setAmplitude(value);
        }
    } else if (isKeyword(property, KW_OSCILLATE_TYPE)) {
        std::string word;
        if (type == PUDynamicAttribute::DAT_OSCILLATE && checkPropertyValues(property, ValueString) &&
            parseStringValue(property->values.front().get(), word)) {
            auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(_dynamicAttribute);
            // Any other word leaves the type as it was, which is sine for a new attribute.
            if (word == "sine") oscillate->setOscillationType(PUDynamicAttributeOscillate::OSCT_SINE);
            else if (word == "square") oscillate->setOscillationType(PUDynamicAttributeOscillate::OSCT_SQUARE);
        }
    } else {
        noteUnexpectedProperty(compiler, node);
    }
}

}  // namespace bolt
