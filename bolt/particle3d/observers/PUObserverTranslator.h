#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUObserver;

// Builds an observer from an "observer <type> [name] { ... }" object inside a technique: the type
// word picks the kind through the registry, the observer joins the technique before its properties
// are read, nested "handler" objects attach to it, and the properties common to every observer are
// read here before the kind's translator sees the rest.
class PUObserverTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The observer built by the latest translation (null when none was).
    PUObserver* getObserver() const { return _observer; }

private:
    // True when the property is one of the common keywords (applied when its value is valid).
    static bool handleCommonProperty(PUObserver* observer, PUPropertyAbstractNode* property);

    PUObserver* _observer = nullptr;
};

}  // namespace bolt
