#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Walks the children of a component object (observer, handler) in order: a nested object goes to the
// kind's translator and, when it declines, to the translator the translate manager finds; a property
// goes to `commonProperty` (the family's own keywords, true when it named one), then to the kind's
// translator; whatever nobody takes is ignored.
template <class CommonProperty>
void translateComponentChildren(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                PUScriptTranslator* kindTranslator, CommonProperty commonProperty) {
    for (auto& child : object->children) {
        PUAbstractNode* item = child.get();
        if (item->type == PUAbstractNode::Object) {
            if (!kindTranslator->handleChildObject(compiler, item)) {
                PUScriptTranslator::translateNestedObject(compiler, item);
            }
        } else if (item->type == PUAbstractNode::Property) {
            if (!commonProperty(static_cast<PUPropertyAbstractNode*>(item)) &&
                !kindTranslator->handleChildProperty(compiler, item)) {
                PUScriptTranslator::noteUnexpectedProperty(compiler, item);
            }
        } else {
            PUScriptTranslator::noteUnexpectedAtom(compiler, item);
        }
    }
}

}  // namespace bolt
