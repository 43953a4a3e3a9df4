#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUBehaviour;

// Reads a "behaviour" object of a technique: the object's name is the behaviour type; the
// behaviour made by the registry becomes a template of the technique in the parent's context.
class PUBehaviourTranslator : public PUScriptTranslator {
public:
    PUBehaviourTranslator() = default;

    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The behaviour built by the latest translateNode, or null; not owned by the translator.
    PUBehaviour* getBehaviour() const { return _behaviour; }

private:
    PUBehaviour* _behaviour = nullptr;
};

// The slave behaviour has no keywords of its own: both hooks keep the base's false.
class PUSlaveBehaviourTranslator : public PUScriptTranslator {};

}  // namespace bolt
