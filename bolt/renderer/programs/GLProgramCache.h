#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "bolt/foundation/Ref.h"

namespace bolt {

class GLProgram;

// Shader programs by key. On first use it builds the engine's 24 default programs; applications
// add their own under their own keys. After a GL context loss the defaults are rebuilt in place,
// so every holder keeps a valid pointer. Main thread only.
class GLProgramCache : public Ref {
public:
    // The number of default programs, and their keys in build order.
    static constexpr int DEFAULT_PROGRAM_COUNT = 24;
    static const char* const DEFAULT_PROGRAM_KEYS[DEFAULT_PROGRAM_COUNT];

    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // Builds the defaults; a key that already holds a program keeps it.
    void loadDefaultGLPrograms();
    // Rebuilds the program under each default key from that key's sources, keeping the objects.
    // A key left empty (removed, or replaced by null) gets a newly built default.
    void reloadDefaultGLPrograms();

    // Null when the key holds nothing. Looks up without building a string: nodes ask for their
    // program by its constant name while drawing.
    GLProgram* getGLProgram(std::string_view key) const;
    // Retains `program` and stores it under `key`, releasing what the key held; null stores null.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The defines put in front of the lit 3D sources: from the configuration's light limits, or
    // from the given ones.
    static std::string lightDefines();
    static std::string lightDefines(int maxDirectionalLights, int maxPointLights, int maxSpotLights);

    // Runs init, link and updateUniforms with the sources of the default program `kind` (0-23),
    // the lit kinds (19-21) behind `lightDefines`. False when they fail to compile or link
    // (logged); other kinds leave the program untouched.
    static bool buildDefaultProgram(GLProgram* program, int kind, const std::string& lightDefines);

private:
    static bool buildDefaultProgram(GLProgram* program, int kind);
    static int kindForKey(const std::string& key);

    // Ordered with a transparent comparison, so that lookups by string_view need no std::string.
    std::map<std::string, GLProgram*, std::less<>> _programs;
};

}  // namespace bolt
