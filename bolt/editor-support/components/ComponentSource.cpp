/*
 * Reads the file-naming part of a component entry into one plain struct from either form of scene
 * data, and turns such names into full paths and comparable extensions. JSON values are looked up
 * by key and binary ones by position, where binaryText relies on binaryChild for its bounds check.
 * Both branches of readFileData then share the same copying code, so callers need not know which
 * form they had. The filled strings are copies and outlive the source.
 */
#include "bolt/editor-support/components/ComponentSource.h"

#include <rapidjson/document.h>

#include <cctype>
#include <climits>
#include <cstdint>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace studio {

namespace component_source_detail {

// Positions in a binary component entry and in its file data.
constexpr int kBinaryClassName = 1;
constexpr int kBinaryName = 2;
// Positions restart here: these count inside the file data's own child array, not the entry's.
constexpr int kBinaryFilePath = 0;
constexpr int kBinaryPlistFile = 1;
constexpr int kBinaryResourceType = 2;

}  // namespace component_source_detail

stExpBJsonNode* ComponentSource::binaryChild(int position) const {
    if (children == nullptr || loader == nullptr || position < 0 || position >= childCount) return nullptr;
    return &children[position];
}

const char* ComponentSource::binaryText(int position) const {
    stExpBJsonNode* child = binaryChild(position);
    return child ? child->getValueText(loader) : nullptr;
}

bool ComponentSource::readFileData(int binaryFileDataPosition, ComponentFileData* out) const {
    const char* className = nullptr;
    const char* name = nullptr;
    const char* path = nullptr;
    const char* plist = nullptr;
    // Kept in 64 bits until the range check below, since narrowing 4294967296 straight to a 32-bit
    // int would give 0.
    int64_t resourceType = -1;
    if (!isBinary()) {
        JsonAccessor* accessor = JsonAccessor::getInstance();
        const rapidjson::Value& fileData = accessor->getSubValue(*json, "fileData");
        if (!fileData.IsObject()) return false;
        className = accessor->getStringValue(*json, "classname");
        name = accessor->getStringValue(*json, "name");
        path = accessor->getStringValue(fileData, "path");
        plist = accessor->getStringValue(fileData, "plistFile");
        resourceType = accessor->getIntValue(fileData, "resourceType", -1);
    } else {
        stExpBJsonNode* fileData = binaryChild(binaryFileDataPosition);
        if (fileData == nullptr) return false;
        // The null json marks this temporary source as binary, so the file data gets the same
        // bounds checks as the entry: with two children, position 2 yields null and the resource
        // type stays -1.
        const ComponentSource file{nullptr, fileData->getChildren(loader), fileData->getChildCount(), loader};
        className = binaryText(component_source_detail::kBinaryClassName);
        name = binaryText(component_source_detail::kBinaryName);
        path = file.binaryText(component_source_detail::kBinaryFilePath);
        plist = file.binaryText(component_source_detail::kBinaryPlistFile);
        const char* type = file.binaryText(component_source_detail::kBinaryResourceType);
        if (type) resourceType = xmlInt(type);
    }
    // The last way to fail; `out` is written only after it.
    if (className == nullptr) return false;
    out->className = className;
    out->name = name ? name : "";
    out->hasPath = path != nullptr;
    out->path = path ? path : "";
    out->hasPlistFile = plist != nullptr;
    out->plistFile = plist ? plist : "";
    // A number outside the int range is no resource type at all (and must not wrap to 0).
    out->resourceType =
        resourceType < INT_MIN || resourceType > INT_MAX ? -1 : static_cast<int>(resourceType);
    return true;
}

bool resolveSceneFilePath(const std::string& name, std::string* fullPath) {
    fullPath->clear();
    if (name.empty()) return true;
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    if (!bolt::isNameInsideFileTree(name)) return false;
    // The alias is checked as well as the name, so "a.png" mapped to "../b.png" is refused
    // although "a.png" itself passes.
    const std::string aliased = files->lookupFilenameAlias(name);
    if (aliased != name && !bolt::isNameInsideFileTree(aliased)) return false;
    *fullPath = files->fullPathForFilename(name);
    return true;
}

std::string sceneFileExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = name.substr(dot);
    // The cast to unsigned char matters for non-ASCII bytes: toupper is undefined for negative
    // values other than EOF.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace studio
