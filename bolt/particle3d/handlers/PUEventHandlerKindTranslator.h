#pragma once

#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/observers/PUSingleValue.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// What the translators of the handler kinds share: the handler that the enclosing "handler" object
// built.
class PUEventHandlerKindTranslator : public PUScriptTranslator {
protected:
    // The handler built from the object that holds this property, or null when there is none or it
    // is not of the asked class.
    template <class Kind>
    static Kind* handlerOf(PUAbstractNode* property) {
        return property->parent != nullptr ? property->parent->contextAs<Kind>() : nullptr;
    }
};

}  // namespace bolt
