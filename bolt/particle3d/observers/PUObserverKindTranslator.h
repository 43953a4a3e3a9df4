#pragma once

#include "bolt/particle3d/observers/PUComparisonOperator.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/observers/PUSingleValue.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// What the translators of the observer kinds share: finding the observer that the enclosing
// "observer" object built, and reading the "<comparison> <number>" properties.
class PUObserverKindTranslator : public PUScriptTranslator {
protected:
    // The observer built from the object that holds this property, or null when there is none or it
    // is not of the asked class.
    template <class Kind>
    static Kind* observerOf(PUAbstractNode* property) {
        return property->parent != nullptr ? property->parent->contextAs<Kind>() : nullptr;
    }

    // A property of exactly two values: a comparison word, stored at once (another word leaves
    // `comparison` alone), then the number. False when the count is wrong or the number does not
    // convert; the comparison stored before the number failed stays.
    static bool readComparison(PUAbstractNode* property, PUComparisonOperator& comparison, float& value);
    static bool readComparison(PUAbstractNode* property, PUComparisonOperator& comparison, unsigned& value);

    // Reads "<comparison> <number>" into an observer with a comparison and a threshold.
    template <class Kind>
    static bool readThresholdComparison(PUAbstractNode* property, Kind* observer) {
        PUComparisonOperator comparison = observer->getComparison();
        decltype(observer->getThreshold()) threshold{};
        const bool read = readComparison(property, comparison, threshold);
        observer->setComparison(comparison);
        if (read) {
            observer->setThreshold(threshold);
        }
        return read;
    }

private:
    static const PUAbstractNode* readComparisonWord(PUAbstractNode* property,
                                                    PUComparisonOperator& comparison);
};

}  // namespace bolt
