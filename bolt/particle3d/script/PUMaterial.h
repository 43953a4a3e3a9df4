#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"

namespace bolt {

// A named set of render settings read from a ".material" script: lighting colours, blending,
// depth test and write, one texture file and its wrap mode. Techniques take their blend function
// from it, renderers their texture and depth flags.
class PUMaterial : public Ref {
public:
    static PUMaterial* create();

    std::string scriptFile;
    std::string name;
    bool lightingEnabled = true;
    Vec4 ambient{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specular{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    BlendFunc blendFunc = BlendFunc::DISABLE;  // (GL_ONE, GL_ZERO)
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;  // relative to the texture folder the renderer derives
    GLuint textureWrap = GL_CLAMP_TO_EDGE;
};

// Every material read during the process, looked up by name. The first material added under a
// name stays: a later definition of the same name is ignored, and nothing is ever reloaded.
class PUMaterialLibrary {
public:
    static PUMaterialLibrary* getInstance();

    PUMaterialLibrary() = default;
    PUMaterialLibrary(const PUMaterialLibrary&) = delete;
    PUMaterialLibrary& operator=(const PUMaterialLibrary&) = delete;
    ~PUMaterialLibrary();

    // Compiles a material file and, the first time it is compiled, translates its materials into
    // this library. False when the file cannot be read or holds nothing.
    bool loadMaterials(const std::string& file);
    // Loads every file under the folder tree whose path ends in ".material", in walk order.
    void loadMaterialsInFolder(const std::string& folder);
    // The folder whose materials a particle script uses: "materials" beside the script's folder
    // (…/effects/scripts/fire.pu gives …/effects/materials); the relative "materials" when the path
    // has no folder of two levels.
    static std::string materialFolderForScript(const std::string& scriptPath);
    // Loads the materials of the script's material folder, once per folder for the whole process
    // (a folder is remembered whether or not it held any material).
    void loadMaterialsForScript(const std::string& scriptPath);

    // The first material of the name, or null; not retained for the caller.
    PUMaterial* getMaterial(const std::string& name) const;
    // Retains and appends the material unless one of the same name is present.
    void addMaterial(PUMaterial* material);

    const std::vector<PUMaterial*>& getMaterials() const { return _materials; }

private:
    std::vector<PUMaterial*> _materials;
    std::vector<std::string> _loadedFolders;
};

}  // namespace bolt
