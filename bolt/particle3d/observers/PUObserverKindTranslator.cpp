/*
 * Reads "<comparison> <number>" properties for the observer translators. Both readComparison
 * overloads let readComparisonWord check the shape and store the comparison, then convert the
 * value it returns to their own number type.
 */
#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

#include <string>

namespace bolt {

const PUAbstractNode* PUObserverKindTranslator::readComparisonWord(PUAbstractNode* property,
                                                                   PUComparisonOperator& comparison) {
    if (property->type != PUAbstractNode::Property) {
        return nullptr;
    }
    const auto& values = static_cast<PUPropertyAbstractNode*>(property)->values;
    std::string word;
    // One value or three are turned away here, before `comparison` is touched.
    if (values.size() != 2 || !parseStringValue(values[0].get(), word)) {
        return nullptr;
    }
    if (PUScriptKeywordTable::matches(word, KW_LESS_THAN)) {
        comparison = PUComparisonOperator::LESS_THAN;
    } else if (PUScriptKeywordTable::matches(word, KW_GREATER_THAN)) {
        comparison = PUComparisonOperator::GREATER_THAN;
    } else if (PUScriptKeywordTable::matches(word, KW_EQUALS)) {
        comparison = PUComparisonOperator::EQUALS;
    }
    // An unknown word also gets here, leaving the caller's `comparison` in place. The returned
    // node still belongs to the property.
    return values[1].get();
}

bool PUObserverKindTranslator::readComparison(PUAbstractNode* property, PUComparisonOperator& comparison,
                                              float& value) {
    const PUAbstractNode* number = readComparisonWord(property, comparison);
    // The null test must come first, so that a property of the wrong shape never reaches the
    // conversion.
    return number != nullptr && parseFloatValue(number, value);
}

bool PUObserverKindTranslator::readComparison(PUAbstractNode* property, PUComparisonOperator& comparison,
                                              unsigned& value) {
    const PUAbstractNode* number = readComparisonWord(property, comparison);
    return number != nullptr && parseUIntValue(number, value);
}

}  // namespace bolt
