/*
 * Decides whether a scene file may be read and whether its parsed JSON is shallow enough to be
 * walked recursively. The two checks are independent: resolve works on the name and size before
 * any content is loaded, jsonDepthWithin on the finished tree.
 */
#include "bolt/editor-support/scene/SceneFiles.h"

#include <rapidjson/document.h>

#include <utility>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/ZipExtraction.h"

namespace studio {
namespace scene_files {

std::string resolve(const std::string& fileName) {
    if (!bolt::zip_extraction::isSafeRelativePath(fileName)) {
        bolt::printLog("SceneReader: [%s] is not a file of the bundle or the update folder; it is not read",
                       fileName.c_str());
        return std::string();
    }
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (fullPath.empty()) return fullPath;
    const long size = files->getFileSize(fullPath);
    // The negative test must come before the cast, which would turn -1 into a huge number. A file
    // of exactly kMaxSceneFileSize bytes still passes.
    if (size < 0 || static_cast<unsigned long>(size) > kMaxSceneFileSize) {
        bolt::printLog("SceneReader: [%s] is larger than a scene file may be; it is not read", fileName.c_str());
        return std::string();
    }
    return fullPath;
}

bool jsonDepthWithin(const rapidjson::Value& value, int maxDepth) {
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        // Both halves are copied out because pop_back destroys the entry.
        const rapidjson::Value* current = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (depth > maxDepth) return false;
        // Only containers are queued: a leaf adds no level to a walk.
        auto queue = [&](const rapidjson::Value& child) {
            // For [[1]] the outer array is level 1 and the inner one level 2; the number is not
            // counted, so a maxDepth of 2 accepts it.
            if (child.IsArray() || child.IsObject()) pending.emplace_back(&child, depth + 1);
        };
        if (current->IsArray()) {
            for (const rapidjson::Value& element : current->GetArray()) queue(element);
        } else if (current->IsObject()) {
            for (const auto& member : current->GetObject()) queue(member.value);
        }
    }
    return true;
}

}  // namespace scene_files
}  // namespace studio
