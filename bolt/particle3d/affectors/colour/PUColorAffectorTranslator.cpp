#include "bolt/particle3d/affectors/colour/PUColorAffectorTranslator.h"

#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/script/PUAbstractNode.h"

namespace bolt {

namespace colour_translator_detail {
// Every "time_colour" line adds an entry: a script from a hot update must not grow the table
// without end. Entries at new ages past this many are consumed and dropped.
constexpr size_t kMaxColourEntries = 1024;
}  // namespace colour_translator_detail

bool PUColorAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using Operation = PUColorAffector::ColorOperation;
    auto* affector = affectorOf<PUColorAffector>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_TIME_COLOUR, KW_COLOUR_AFF_TIME_COLOUR)) {
        if (!hasValueCountBetween(node, 4, 5)) return false;
        // Age fraction, red, green, blue and alpha; a value that is not a number leaves its slot
        // at 0, and with four values the alpha stays 0 as well.
        float slots[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        size_t slot = 0;
        for (const auto& value : static_cast<PUPropertyAbstractNode*>(node)->values) {
            float number = 0.0f;
            if (parseFloatValue(value.get(), number)) slots[slot] = number;
            ++slot;
        }
        const auto& table = affector->getTimeColourMap();
        if (table.size() < colour_translator_detail::kMaxColourEntries || table.count(slots[0]) != 0) {
            affector->addColour(slots[0], Vec4(slots[1], slots[2], slots[3], slots[4]));
        }
        return true;
    }
    if (Common::isEitherKeyword(node, KW_COLOUR_OPERATION, KW_COLOUR_OPERATION)) {
        const unsigned operations[] = {KW_MULTIPLY, KW_SET};  // in the order of the enumeration
        return Common::applyChoice(node, operations, [affector](size_t index) {
            affector->setColourOperation(static_cast<Operation>(index));
        });
    }
    return false;
}

bool PUColorAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
