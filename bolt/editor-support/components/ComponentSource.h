#pragma once

// What a component reads its scene data from while a scene file is read: the component entry's JSON
// value, or, for a binary scene, the entry's child array and the loader that holds it. Valid only
// during the read.

#include <rapidjson/fwd.h>

#include <string>

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

// The keys of a component entry that names a file: the class, the component's own name and the
// file data (the file, a sprite-sheet list and the resource type).
struct ComponentFileData {
    std::string className;
    std::string name;       // empty when the entry has none
    std::string path;       // empty when absent (see hasPath)
    std::string plistFile;  // empty when absent (see hasPlistFile)
    bool hasPath = false;
    bool hasPlistFile = false;
    int resourceType = -1;  // -1 when absent

    // What the component is called: its own name, else its class name.
    const std::string& componentName() const { return name.empty() ? className : name; }
};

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

    // The class name ("classname", binary position 1), the name ("name", position 2) and the file
    // data ("fileData", in a binary entry the child array at binaryFileDataPosition). False, with
    // `out` untouched, when the class name or the file data is missing.
    bool readFileData(int binaryFileDataPosition, ComponentFileData* out) const;
};

// Scene files arrive by hot update, and so do the names of the files they point at: such a name may
// only lead to a file below the search paths, never an absolute path or a ".." climb (also after
// the filename-lookup dictionary). For an accepted name, `fullPath` is where the search paths find
// it (empty when nowhere, and for an empty name); false for a refused name.
bool resolveSceneFilePath(const std::string& name, std::string* fullPath);

// The extension by which scene files and the files they name are told apart: the text from the
// last '.' to the end, upper-cased (".JSON", ".EXPORTJSON", ".SLB"); empty when there is no '.'.
std::string sceneFileExtension(const std::string& name);

}  // namespace studio
