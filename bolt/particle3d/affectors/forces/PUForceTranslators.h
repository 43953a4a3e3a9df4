#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Reads the force vector and how it is applied.
class PUBaseForceAffectorTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// A linear force has no keywords of its own: everything goes to the shared force keywords.
class PULinearForceAffectorTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// The frequency range, then the shared force keywords.
class PUSineForceAffectorTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// Reads the field's settings while suppressing generation, so the field is built when the
// technique prepares rather than once per keyword.
class PUForceFieldAffectorTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
