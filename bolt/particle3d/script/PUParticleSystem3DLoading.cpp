// The file-based construction of scripted particle systems: materials first, then the script
// compiled and translated into a new system.

#include "bolt/foundation/FileUtils.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"
#include "bolt/particle3d/script/PUTranslateManager.h"

namespace bolt {

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    FileUtils* files = FileUtils::getInstance();
    PUMaterialLibrary::getInstance()->loadMaterials(files->fullPathForFilename(materialPath));
    const std::string fullPath = files->fullPathOrWarn("PUParticleSystem3D", filePath);
    if (fullPath.empty()) return nullptr;
    PUParticleSystem3D* system = create();
    // A system that fails to load is left to the autorelease pool.
    if (system == nullptr || !system->loadScriptFile(fullPath)) {
        return nullptr;
    }
    return system;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    const std::string fullPath = FileUtils::getInstance()->fullPathOrWarn("PUParticleSystem3D", filePath);
    if (fullPath.empty()) return nullptr;
    // Techniques take their blend function from materials while they are translated, so the
    // materials must be in the library before the script.
    PUMaterialLibrary::getInstance()->loadMaterialsForScript(fullPath);
    PUParticleSystem3D* system = create();
    if (system == nullptr || !system->loadScriptFile(fullPath)) {
        return nullptr;
    }
    return system;
}

bool PUParticleSystem3D::loadScriptFile(const std::string& filePath) {
    bool firstCompile = false;
    PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileFile(filePath, firstCompile);
    if (nodes == nullptr || nodes->empty()) {
        // A file that could not be read has been named by the file service; one that was read
        // (an empty file too) holds nothing a script is made of.
        if (FileUtils::getInstance()->isFileExist(filePath))
            warnScriptLine(filePath, 1, "the file describes no system; no particle system is made");
        return false;
    }
    PUTranslateManager::getInstance()->translateSystemNodes(this, *nodes);
    return true;
}

}  // namespace bolt
