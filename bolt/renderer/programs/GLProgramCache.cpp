/*
 * Keeps one reference-counted GLProgram per string key and builds the engine's default programs
 * from a table of shader pieces. The first getInstance creates the cache and builds the defaults;
 * destroyInstance drops it, and a later getInstance starts again. A kind is an index into
 * defaultPrograms, and both loading and reloading go through buildDefaultProgram, which joins the
 * pieces and runs init, link and updateUniforms on the object it is given. Reloading rebuilds the
 * existing objects in place, so pointers to them stay good.
 */
#include "bolt/renderer/programs/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "bolt/director/Configuration.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/shaders/Shaders2D.h"
#include "bolt/renderer/shaders/Shaders3D.h"

namespace bolt {
namespace glprogramcache_detail {

// Holds the construction reference of the cache, which destroyInstance gives up.
GLProgramCache* sharedCache = nullptr;

// A default program's sources, by kind: pieces joined in order, null-terminated lists.
struct DefaultProgramSources {
    const char* key;
    // Entries not listed in the table are null, and the build skips them. The longest vertex list
    // has three pieces and the longest fragment list two, so each array keeps at least one null.
    const char* vertex[4];
    const char* fragment[3];
    bool lit;  // the light defines go in front of both stages
};

// Indexed by kind.
const DefaultProgramSources defaultPrograms[GLProgramCache::DEFAULT_PROGRAM_COUNT] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
     {shaders::positionTextureColorVert},
     {shaders::positionTextureColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
     {shaders::positionTextureColorNoMVPVert},
     {shaders::positionTextureColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
     {shaders::positionTextureColorVert},
     {shaders::positionTextureColorAlphaTestFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
     {shaders::positionTextureColorNoMVPVert},
     {shaders::positionTextureColorAlphaTestFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_COLOR,
     {shaders::positionColorVert},
     {shaders::positionColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
     {shaders::positionColorTexAsPointSizeVert},
     {shaders::positionColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
     {shaders::positionTextureColorNoMVPVert},
     {shaders::positionColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE,
     {shaders::positionTextureVert},
     {shaders::positionTextureFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
     {shaders::positionTextureVert},
     {shaders::positionTextureUColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
     {shaders::positionTextureColorVert},
     {shaders::positionTextureA8ColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR,
     {shaders::positionUColorVert},
     {shaders::positionColorFrag},
     false},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
     {shaders::positionLengthTextureColorVert},
     {shaders::positionLengthTextureColorFrag},
     false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
     {shaders::positionTextureColorVert},
     {shaders::labelDistanceFieldNormalFrag},
     false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
     {shaders::positionTextureColorVert},
     {shaders::labelDistanceFieldGlowFrag},
     false},
    {GLProgram::SHADER_NAME_LABEL_NORMAL,
     {shaders::positionTextureColorVert},
     {shaders::labelNormalFrag},
     false},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE,
     {shaders::positionTextureColorVert},
     {shaders::labelOutlineFrag},
     false},
    {GLProgram::SHADER_3D_POSITION, {shaders::mesh3DVert}, {shaders::mesh3DColorFrag}, false},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, {shaders::mesh3DVert}, {shaders::mesh3DTextureFrag}, false},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
     {shaders::skinningVertPiece, shaders::skinnedMesh3DVertMain},
     {shaders::mesh3DTextureFrag},
     false},
    {GLProgram::SHADER_3D_POSITION_NORMAL,
     {shaders::litVertPiece, shaders::litMesh3DVertMain},
     {shaders::litFragPiece, shaders::litMesh3DColorFragMain},
     true},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
     {shaders::litVertPiece, shaders::litMesh3DVertMain},
     {shaders::litFragPiece, shaders::litMesh3DTextureFragMain},
     true},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
     {shaders::skinningVertPiece, shaders::litVertPiece, shaders::litSkinnedMesh3DVertMain},
     {shaders::litFragPiece, shaders::litMesh3DTextureFragMain},
     true},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE,
     {shaders::particle3DVert},
     {shaders::particle3DTextureFrag},
     false},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, {shaders::particle3DVert}, {shaders::particle3DColorFrag}, false},
};

}  // namespace glprogramcache_detail

// Build order: by kind, except that the particle colour program comes before the texture one.
const char* const GLProgramCache::DEFAULT_PROGRAM_KEYS[DEFAULT_PROGRAM_COUNT] = {
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
    GLProgram::SHADER_NAME_POSITION_COLOR,
    GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
    GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
    GLProgram::SHADER_NAME_POSITION_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
    GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
    GLProgram::SHADER_NAME_LABEL_NORMAL,
    GLProgram::SHADER_NAME_LABEL_OUTLINE,
    GLProgram::SHADER_3D_POSITION,
    GLProgram::SHADER_3D_POSITION_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
    GLProgram::SHADER_3D_POSITION_NORMAL,
    GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
    GLProgram::SHADER_3D_PARTICLE_COLOR,
    GLProgram::SHADER_3D_PARTICLE_TEXTURE,
};

// Null only when the allocation fails, in which case the next call tries again. Building the
// defaults compiles shaders, so the first call needs a current GL context.
GLProgramCache* GLProgramCache::getInstance() {
    using glprogramcache_detail::sharedCache;
    if (!sharedCache) {
        sharedCache = new (std::nothrow) GLProgramCache();
        if (!sharedCache) return nullptr;
        // The shared pointer is already set here, so a getInstance made while the defaults are
        // being built returns this cache instead of starting a second one.
        sharedCache->loadDefaultGLPrograms();
        // The director's reset drops the cache (and with it the defaults it alone holds).
        registerDirectorResetStep(DirectorResetSlot::ProgramCache, &GLProgramCache::destroyInstance);
    }
    return sharedCache;
}

// Clears the shared pointer before releasing, so nobody can obtain the cache while it is being
// torn down. Does nothing when there is no cache.
void GLProgramCache::destroyInstance() {
    GLProgramCache* cache = glprogramcache_detail::sharedCache;
    glprogramcache_detail::sharedCache = nullptr;
    if (cache) cache->release();
}

GLProgramCache::GLProgramCache() = default;

// Gives up only the map's own references, so a program retained elsewhere outlives the cache.
// Entries can be null because addGLProgram accepts a null program.
GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs)
        if (entry.second) entry.second->release();
    _programs.clear();
}

std::string GLProgramCache::lightDefines() {
    Configuration* configuration = Configuration::getInstance();
    return lightDefines(configuration->getMaxDirectionalLights(), configuration->getMaxPointLights(),
                        configuration->getMaxSpotLights());
}

// For 1, 2 and 3 the text defines MAX_DIRECTIONAL_LIGHT_NUM as 1, MAX_POINT_LIGHT_NUM as 2 and
// MAX_SPOT_LIGHT_NUM as 3. It ends with a newline, so the shader piece joined after it starts on a
// line of its own. The fixed text is about a hundred characters, which leaves ample room in the
// buffer for three ints.
std::string GLProgramCache::lightDefines(int maxDirectionalLights, int maxPointLights, int maxSpotLights) {
    char defines[256];
    snprintf(defines, sizeof(defines),
             "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
             "MAX_SPOT_LIGHT_NUM %d \n",
             maxDirectionalLights, maxPointLights, maxSpotLights);
    return defines;
}

// Returns the table index, for example 14 for SHADER_NAME_LABEL_NORMAL, or -1 for a key that is
// not a default. buildDefaultProgram rejects -1 without touching the program.
int GLProgramCache::kindForKey(const std::string& key) {
    for (int kind = 0; kind < DEFAULT_PROGRAM_COUNT; ++kind)
        if (key == glprogramcache_detail::defaultPrograms[kind].key) return kind;
    return -1;
}

bool GLProgramCache::buildDefaultProgram(GLProgram* program, int kind) {
    // The range has to be checked here as well as in the overload, because the table is indexed
    // before the overload is called. The configured light limits are read only for lit kinds.
    if (!program || kind < 0 || kind >= DEFAULT_PROGRAM_COUNT) return false;
    return buildDefaultProgram(
        program, kind, glprogramcache_detail::defaultPrograms[kind].lit ? lightDefines() : std::string());
}

// Builds into an existing object and never releases it, so on false the caller still holds the
// program. The defines are ignored for kinds that are not lit.
bool GLProgramCache::buildDefaultProgram(GLProgram* program, int kind, const std::string& lightDefines) {
    if (!program || kind < 0 || kind >= DEFAULT_PROGRAM_COUNT) return false;
    const glprogramcache_detail::DefaultProgramSources& sources =
        glprogramcache_detail::defaultPrograms[kind];

    std::string vertex;
    std::string fragment;
    // The defines must precede the pieces, since a macro has effect only after its definition.
    // SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, kind 21, gets a vertex source of defines,
    // skinningVertPiece, litVertPiece and litSkinnedMesh3DVertMain, in that order.
    if (sources.lit) vertex = fragment = lightDefines;
    for (const char* piece : sources.vertex)
        if (piece) vertex += piece;
    for (const char* piece : sources.fragment)
        if (piece) fragment += piece;

    const bool compiled = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    // Linked even after a failed compile, so that the program's tables are emptied and its
    // holders stop pointing at records of an earlier build.
    const bool linked = program->link();
    program->updateUniforms();
    if (!compiled || !linked) {
        printLog("GLProgramCache: the default program %s failed to build", sources.key);
        return false;
    }
    return true;
}

// Goes by DEFAULT_PROGRAM_KEYS for the order and uses kindForKey to find the sources, because the
// two tables differ in their last two entries: the particle colour program is built next to last
// but is kind 23.
void GLProgramCache::loadDefaultGLPrograms() {
    for (const char* key : DEFAULT_PROGRAM_KEYS) {
        // A key already present keeps its program, so a second call builds only what is not there.
        if (_programs.count(key)) continue;
        GLProgram* program = new (std::nothrow) GLProgram();
        if (!program) continue;
        // The result is not used: a program that failed to build is stored all the same, so its
        // key gives a non-null pointer and a later reload can build the same object again.
        buildDefaultProgram(program, kindForKey(key));
        // The map keeps the construction reference.
        _programs.emplace(key, program);
    }
}

// For use after the GL context was lost. Holders keep their pointers but must look up locations
// and uniform records again, which the changed link count tells them. Only the default keys are
// visited; a program stored under another key is left alone, while one that addGLProgram put under
// a default key is rebuilt from the default sources.
void GLProgramCache::reloadDefaultGLPrograms() {
    for (int kind = 0; kind < DEFAULT_PROGRAM_COUNT; ++kind) {
        const char* key = glprogramcache_detail::defaultPrograms[kind].key;
        auto it = _programs.find(key);
        // Covers both a key that is absent, as after a failed allocation, and one that holds null.
        // The new program's construction reference passes to the map.
        if (it == _programs.end() || !it->second) {
            GLProgram* program = new (std::nothrow) GLProgram();
            if (!program) continue;
            buildDefaultProgram(program, kind);
            if (it != _programs.end()) {
                it->second = program;
            } else {
                _programs.emplace(key, program);
            }
            continue;
        }
        // Forgets the old GL names first; otherwise initWithByteArrays would delete those numbers
        // in the new context.
        it->second->reset();
        buildDefaultProgram(it->second, kind);
    }
}

// The pointer is borrowed: the cache keeps its reference and adds none for the caller, who must
// retain the program to hold it beyond its replacement. An unknown key and a key stored with null
// both give null.
GLProgram* GLProgramCache::getGLProgram(std::string_view key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

// Replaces what the key held. The map takes a reference of its own, so the caller's stays the
// caller's to release.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // Adding the same program again must not retain it a second time, because the map gives up
        // only one reference per entry.
        if (it->second == program) return;
        GLProgram* previous = it->second;
        _programs.erase(it);
        if (previous) previous->release();
    }
    if (program) program->retain();
    // A null program is stored as a null entry. For a default key this makes loadDefaultGLPrograms
    // skip it, since the key counts as present, while reloadDefaultGLPrograms fills it with a new
    // program.
    _programs[key] = program;
}

}  // namespace bolt
