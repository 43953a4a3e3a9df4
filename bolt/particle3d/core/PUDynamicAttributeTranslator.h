#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUDynamicAttribute;

// Reads an attribute object written in place of a number ("velocity dyn_random { min 1 max 3 }"):
// the object's name picks the kind, its properties set it. The emitter or affector translator that
// runs this one takes the attribute (getDynamicAttribute) and owns it from then on.
class PUDynamicAttributeTranslator : public PUScriptTranslator {
public:
    PUDynamicAttributeTranslator() = default;

    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The attribute built by the latest translateNode, or null; not owned by the translator.
    PUDynamicAttribute* getDynamicAttribute() const { return _dynamicAttribute; }

private:
    void applyProperty(PUScriptCompiler* compiler, PUAbstractNode* node);

    PUDynamicAttribute* _dynamicAttribute = nullptr;
};

}  // namespace bolt
