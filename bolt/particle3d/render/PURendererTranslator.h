#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUMaterial;
class PURender;
class PUParticle3DQuadRender;
class PUPropertyAbstractNode;

// Translates a "renderer" object of a technique: picks the render class from the object's name,
// gives it the texture and depth settings of the technique's material, applies the properties of
// its body and installs it on the technique. Unknown names, keywords and malformed values are
// skipped silently.
class PURendererTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The folder of a technique's textures: "textures/" beside the folder of the script's own
    // folder (fx/scripts/fire.pu gives fx/textures/), or plain "textures/".
    static std::string textureFolderOf(const std::string& scriptFile);
    // The model a mesh name stands for: the binary model file of the same stem (rock.mesh gives
    // rock.c3b; a name without a dot gives "c3b").
    static std::string modelFileOf(const std::string& meshName);

private:
    static void applyBillboardProperty(PUParticle3DQuadRender* render,
                                       const PUPropertyAbstractNode* property);

    // The render made by the current translation; not owned.
    PURender* _render = nullptr;
};

}  // namespace bolt
