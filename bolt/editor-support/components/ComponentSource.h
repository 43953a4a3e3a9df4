#pragma once

// What a component reads its scene data from while a scene file is read: the component entry's JSON
// value, or, for a binary scene, the entry's child array and the loader that holds it. Valid only
// during the read.

#include <rapidjson/fwd.h>

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

struct ComponentSource {
    const rapidjson::Value* json = nullptr;  // null for binary files
    stExpBJsonNode* children = nullptr;      // null for JSON files
    int childCount = 0;                      // records in `children`
    BJsonLoader* loader = nullptr;

    bool isBinary() const { return json == nullptr; }
    // The value text of the child at `position`, or null when the array is shorter.
    const char* binaryText(int position) const;
    // The child at `position`, or null when the array is shorter.
    stExpBJsonNode* binaryChild(int position) const;
};

}  // namespace studio
