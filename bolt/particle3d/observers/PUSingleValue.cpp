/*
 * One-value property readers for the observer translators. Each first has the property's values
 * checked against the wanted form and only then converts the single value, reporting failure
 * through its return.
 */
#include "bolt/particle3d/observers/PUSingleValue.h"

namespace bolt {

namespace single_value_detail {

// Call only after checkPropertyValues has accepted the property: front() on an empty list is
// undefined. The && in each reader keeps that order. The returned pointer is still owned by the
// property.
const PUAbstractNode* onlyValue(const PUAbstractNode* property) {
    return static_cast<const PUPropertyAbstractNode*>(property)->values.front().get();
}

}  // namespace single_value_detail

bool readSingleBool(const PUAbstractNode* property, bool& value) {
    return PUScriptTranslator::checkPropertyValues(property, PUScriptTranslator::ValueBool) &&
           PUScriptTranslator::parseBoolValue(single_value_detail::onlyValue(property), value);
}

bool readSingleFloat(const PUAbstractNode* property, float& value) {
    return PUScriptTranslator::checkPropertyValues(property, PUScriptTranslator::ValueFloat) &&
           PUScriptTranslator::parseFloatValue(single_value_detail::onlyValue(property), value);
}

bool readSingleUInt(const PUAbstractNode* property, unsigned& value) {
    return PUScriptTranslator::checkPropertyValues(property, PUScriptTranslator::ValueUInt) &&
           PUScriptTranslator::parseUIntValue(single_value_detail::onlyValue(property), value);
}

bool readSingleWord(const PUAbstractNode* property, std::string& value) {
    return PUScriptTranslator::checkPropertyValues(property, PUScriptTranslator::ValueString) &&
           PUScriptTranslator::parseStringValue(single_value_detail::onlyValue(property), value);
}

}  // namespace bolt
