#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUEmitter;

// Turns an "emitter" object of a particle script ("emitter <Type> [<name>] { ... }") into an emitter
// of that type attached to the enclosing technique, sets the properties every emitter shares and
// hands the rest to the kind's own translator.
class PUEmitterTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The emitter built by the latest translateNode (not owned).
    PUEmitter* getEmitter() const { return _emitter; }

private:
    PUEmitter* _emitter = nullptr;
};

}  // namespace bolt
