#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUEventHandler;

// Builds an event handler from a "handler <type> [name] { ... }" object inside an observer: the type
// word picks the kind through the registry, the handler joins the observer (and takes its scale)
// before its properties are read, and the kind's translator reads them all.
class PUEventHandlerTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The handler built by the latest translation (null when none was).
    PUEventHandler* getEventHandler() const { return _eventHandler; }

private:
    PUEventHandler* _eventHandler = nullptr;
};

}  // namespace bolt
