#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Reads the keywords every collider shares: friction, bouncyness, intersection and collision type.
class PUBaseColliderTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// The box extents and inner collision, then the shared collider keywords.
class PUBoxColliderTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// The radius and inner collision, then the shared collider keywords.
class PUSphereColliderTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// The normal, then the shared collider keywords.
class PUPlaneColliderTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// Only its own two keywords: the shared collider keywords are not read in its objects.
class PUInterParticleColliderTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
