#pragma once

// What the scene reader and the trigger manager share about scene files, which are outside input
// (they arrive by hot update and scripts name them): where a named file may be, how large it may
// be, and how deeply its JSON may nest.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <string>

namespace studio {
namespace scene_files {

constexpr size_t kMaxSceneFileSize = 16u * 1024u * 1024u;
// Writing or walking a JSON value recurses once per level.
constexpr int kMaxJsonDepth = 256;

// The full path of a scene file found through the search paths (the bundle and the update
// folder), or "" with one log line: an absolute name, a ".." segment, a file found nowhere, or one
// larger than kMaxSceneFileSize.
std::string resolve(const std::string& fileName);

// Whether no value below `value` is nested deeper than maxDepth levels (the value itself is level
// 1). Walks without recursion.
bool jsonDepthWithin(const rapidjson::Value& value, int maxDepth);

}  // namespace scene_files
}  // namespace studio
