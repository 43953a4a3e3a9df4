#pragma once

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits every particle at the emitter's derived position: the base emitter as it is.
class PUPointEmitter : public PUEmitter {
public:
    static PUPointEmitter* create();

    PUPointEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    PUPointEmitter() = default;
};

// The point emitter has no keywords of its own.
class PUPointEmitterTranslator : public PUScriptTranslator {};

}  // namespace bolt
