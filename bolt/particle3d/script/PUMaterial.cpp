/*
 * Finds material scripts, has them compiled and keeps the resulting materials by name. A particle
 * script's path is turned into a material folder, the folder tree is walked, and each matching
 * file is compiled and handed to the translate manager together with the library to fill. The
 * library holds one reference to each material it accepts and drops it in its destructor.
 */
#include "bolt/particle3d/script/PUMaterial.h"

#include <ftw.h>

#include <algorithm>
#include <new>

#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/particle3d/script/PUTranslateManager.h"

namespace bolt {

namespace material_library_detail {

// The walk's callback cannot carry a context; the library being filled is kept here for the
// length of one walk (main thread only).
PUMaterialLibrary* walkingLibrary = nullptr;

constexpr int MAX_OPEN_DIRECTORIES = 500;
// The suffix ".material" has 9 characters, so 10 asks for at least one character before it.
constexpr size_t MIN_PATH_LENGTH = 10;

bool hasMaterialSuffix(const char* path, size_t length) {
    static const char suffix[] = ".material";
    const size_t suffixLength = sizeof(suffix) - 1;
    // The length test comes first: with a shorter path the comparison would begin before the start
    // of the string.
    return length >= suffixLength && std::char_traits<char>::compare(path + length - suffixLength, suffix, suffixLength) == 0;
}

int visitEntry(const char* path, const struct stat*, int typeFlag, struct FTW*) {
    const size_t length = std::char_traits<char>::length(path);
    // FTW_F lets only files through, so a directory whose name ends in the suffix is walked but
    // not loaded.
    if (typeFlag == FTW_F && length >= MIN_PATH_LENGTH && hasMaterialSuffix(path, length)) {
        walkingLibrary->loadMaterials(path);
    }
    // A nonzero result would end nftw early, so a file that fails to load does not keep the later
    // ones from being read.
    return 0;  // the walk always goes on
}

}  // namespace material_library_detail

PUMaterial* PUMaterial::create() {
    auto* material = new (std::nothrow) PUMaterial();
    if (material != nullptr) {
        // The caller gets no reference of its own: a material that nobody retains goes with the
        // autorelease pool.
        material->autorelease();
    }
    return material;
}

PUMaterialLibrary* PUMaterialLibrary::getInstance() {
    static PUMaterialLibrary instance;
    return &instance;
}

PUMaterialLibrary::~PUMaterialLibrary() {
    for (PUMaterial* material : _materials) {
        material->release();
    }
}

bool PUMaterialLibrary::loadMaterials(const std::string& file) {
    bool firstCompile = false;
    PUAbstractNodeList* nodes =
        PUScriptCompiler::getInstance()->compileFile(file, firstCompile, PUScriptCompiler::FileKind::Material);
    if (nodes == nullptr || nodes->empty()) {
        return false;
    }
    // A file compiled before still gives true, but adds nothing.
    if (firstCompile) {
        PUTranslateManager::getInstance()->translateMaterialNodes(this, *nodes);
    }
    return true;
}

void PUMaterialLibrary::loadMaterialsInFolder(const std::string& folder) {
    using namespace material_library_detail;
    // Saved and put back, so a walk started during another one leaves the outer walk its own
    // library.
    PUMaterialLibrary* saved = walkingLibrary;
    walkingLibrary = this;
    nftw(folder.c_str(), visitEntry, MAX_OPEN_DIRECTORIES, 0);
    walkingLibrary = saved;
}

std::string PUMaterialLibrary::materialFolderForScript(const std::string& scriptPath) {
    static const char materials[] = "materials";
    const size_t slash = scriptPath.rfind('/');
    if (slash == std::string::npos) {
        return materials;
    }
    const std::string scriptFolder = scriptPath.substr(0, slash);
    const size_t parentSlash = scriptFolder.rfind('/');
    if (parentSlash == std::string::npos) {
        return materials;
    }
    // The + 1 keeps the slash: "a/scripts/fire.pu" has the folder "a/scripts", of which "a/"
    // stays, giving "a/materials". For "scripts/fire.pu" the folder holds no slash, and the plain
    // name was returned above.
    return scriptFolder.substr(0, parentSlash + 1) + materials;
}

void PUMaterialLibrary::loadMaterialsForScript(const std::string& scriptPath) {
    const std::string folder = materialFolderForScript(scriptPath);
    if (std::find(_loadedFolders.begin(), _loadedFolders.end(), folder) != _loadedFolders.end()) {
        return;
    }
    loadMaterialsInFolder(folder);
    _loadedFolders.push_back(folder);
}

PUMaterial* PUMaterialLibrary::getMaterial(const std::string& name) const {
    for (PUMaterial* material : _materials) {
        if (material->name == name) {
            return material;
        }
    }
    return nullptr;
}

// The name must be set before this call, as it decides whether the material is taken. A refused
// material is not retained, so its life stays with the caller.
void PUMaterialLibrary::addMaterial(PUMaterial* material) {
    if (material == nullptr || getMaterial(material->name) != nullptr) {
        return;
    }
    material->retain();
    _materials.push_back(material);
}

}  // namespace bolt
