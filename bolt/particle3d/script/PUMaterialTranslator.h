#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUMaterial;
class PUMaterialLibrary;

// The keywords of material scripts, a table of their own beside the particle keywords.
enum PUMaterialKeyword : unsigned {
    MKW_TECHNIQUE = 0,
    MKW_PASS,
    MKW_LIGHTING,
    MKW_AMBIENT,
    MKW_DIFFUSE,
    MKW_SPECULAR,
    MKW_EMISSIVE,
    MKW_SCENE_BLEND,
    MKW_DEPTH_CHECK,
    MKW_DEPTH_WRITE,
    MKW_TEXTURE_UNIT,
    MKW_TEXTURE,
    MKW_TEX_ADDRESS_MODE,
    MKW_ON,
    MKW_OFF,
    MKW_ADD,
    MKW_ALPHA_BLEND,
    MKW_COLOUR_BLEND,
    MKW_MODULATE,
    MKW_REPLACE,
    MKW_SRC_COLOUR,
    MKW_ONE,
    MKW_ZERO,
    MKW_DEST_COLOUR,
    MKW_REPEAT,
    MKW_CLAMP,
    MKW_MIRROR,
    MKW_COUNT,
};

// The text of a material keyword; empty beyond the table.
const std::string& materialKeyword(unsigned index);

// Translates each top-level object of a material file into one material of the library: the
// object's name is the material's name, and its "technique" objects hold "pass" objects that hold
// the settings and "texture_unit" objects.
class BTPUMaterialTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The library the next materials go into; null means the process-wide one. A "material"
    // object may also stand inside a particle script, which reaches this translator outside any
    // material file: it then fills the process-wide library.
    void setLibrary(PUMaterialLibrary* library) { _library = library; }
    PUMaterialLibrary* getLibrary() const { return _library; }
    PUMaterial* getMaterial() const { return _material; }

private:
    PUMaterial* _material = nullptr;
    PUMaterialLibrary* _library = nullptr;
};

class PUMaterialTechniqueTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUMaterialPassTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUMaterialTextureUnitTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
