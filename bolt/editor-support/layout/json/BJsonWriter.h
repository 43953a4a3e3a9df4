#pragma once

// Writes the binary form of a parsed JSON document: the file image BJsonLoader reads, in the
// encoding described at the top of BJsonLoader.h. Tests, the benchmark, the fuzz seeds and the
// bolt-bjson-write tool make their binary layouts, scenes and armature files with it.

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace studio {

class BJsonWriter {
public:
    // Replaces *image with the file image of `root`, an object or an array; `compress` stores the
    // body as one zlib stream. Answers false, leaving *image empty and a reason in *error (when
    // given), for what the format cannot hold: a root that is not an object or an array, a node of
    // more than 255 children, nesting past BJsonLoader::kMaxDepth, a body past
    // BJsonLoader::kMaxBodySize, a text with a NUL byte in it, a number that is not finite.
    static bool write(const rapidjson::Value& root, std::vector<char>* image, std::string* error,
                      bool compress = false);
};

}  // namespace studio
