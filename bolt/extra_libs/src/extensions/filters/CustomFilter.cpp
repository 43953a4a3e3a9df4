/*
 * Turns a JSON description from a script into a shader program and a list of uniform values.
 * setParameter parses the text into a local FilterDescription, copies the file names and key into
 * the filter, then lets the base class fetch or build the program, which calls back into
 * createProgram when the cache has none. The uniform values wait in the stored description until
 * initSprite has applyUniforms write them into the program state. Text, file names and file sizes
 * are checked before anything is loaded or compiled.
 */
#include "bolt/extra_libs/src/extensions/filters/CustomFilter.h"

#include <rapidjson/document.h>

#include <cfloat>
#include <cstring>
#include <new>

#include "bolt/extra_libs/src/extensions/filters/FilterSupport.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/shaders/Shaders2D.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {
namespace extension {

namespace {

// Larger than any shader source we ship.
constexpr long kMaxShaderFileBytes = 256 * 1024;

// Returns false so that a caller can record the reason and leave in one statement; a caller that
// passes no string gets only the false.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// A JSON number as a float, held within the float range.
float narrowed(const rapidjson::Value& number) {
    // Converting a double outside the float range is undefined in C++, so the bounds are tested
    // first: 1e300 becomes FLT_MAX and -1e39 becomes -FLT_MAX.
    const double value = number.GetDouble();
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// On false, out may be half filled: [1, 2, "x"] sets three components and two values before the
// third element fails. The caller must discard it then.
bool readUniform(const char* name, const rapidjson::Value& value, FilterDescription::UniformValue* out) {
    out->name = name;
    if (value.IsNumber()) {
        out->components = 1;
        out->values[0] = narrowed(value);
        return true;
    }
    if (!value.IsArray() || value.Size() < 2 || value.Size() > 4) return false;
    out->components = static_cast<int>(value.Size());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
        if (!value[i].IsNumber()) return false;
        out->values[i] = narrowed(value[i]);
    }
    return true;
}

// The full path of a shader named by a description, empty when the name (or what the file-name
// dictionary turns it into) leaves the bundle or update folder, or when the file is missing.
std::string shaderPath(FileUtils* files, const std::string& name) {
    // The name is tested before the alias lookup and the alias after it, since a harmless name can
    // map to one that leaves the tree. An unchanged alias needs no second test.
    if (!isNameInsideFileTree(name)) return std::string();
    const std::string aliased = files->lookupFilenameAlias(name);
    if (aliased != name && !isNameInsideFileTree(aliased)) return std::string();
    return files->fullPathForFilename(name);
}

// The shader's text; empty when it cannot be read or is larger than any shader should be.
std::string shaderText(FileUtils* files, const std::string& name) {
    const std::string path = shaderPath(files, name);
    if (path.empty()) return std::string();
    const long size = files->getFileSize(path);
    // The size is tested before the read, so an oversized file is never loaded: 262144 bytes pass,
    // 262145 do not. Zero or less gives an empty text without a message here; createProgram logs
    // the failed shader.
    if (size <= 0 || size > kMaxShaderFileBytes) {
        if (size > kMaxShaderFileBytes) printLog("CustomFilter: shader \"%s\" is too large", name.c_str());
        return std::string();
    }
    return files->getStringFromFile(path);
}

}  // namespace

// Everything is gathered in a local description and moved to out only at the end, so a failure at
// any member leaves the caller's copy untouched.
bool FilterDescription::read(const char* text, std::size_t size, FilterDescription* out, std::string* error) {
    if (!text) return fail(error, "no description");
    if (size > kMaxTextBytes) return fail(error, "description too large");
    rapidjson::Document document;
    std::string parseError;
    if (!JsonText::parse(&document, text, size, &parseError)) {
        if (error) *error = parseError;
        return false;
    }
    if (!document.IsObject()) return fail(error, "description is not an object");
    FilterDescription read;
    // A repeated "vert", "frag" or "shaderName" overwrites the earlier one, while repeated uniform
    // names are all kept and later written in text order.
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        const char* name = member->name.GetString();
        const rapidjson::Value& value = member->value;
        std::string* file = nullptr;
        if (std::strcmp(name, "vert") == 0) file = &read.vertexFile;
        if (std::strcmp(name, "frag") == 0) file = &read.fragmentFile;
        if (file) {
            if (!value.IsString()) return fail(error, "shader file name is not a string");
            file->assign(value.GetString(), value.GetStringLength());
            // Empty names the built-in vertex stage; anything else must stay in the file tree.
            if (!file->empty() && !isNameInsideFileTree(*file))
                return fail(error, "shader file outside the bundle");
            continue;
        }
        if (std::strcmp(name, "shaderName") == 0) {
            if (!value.IsString()) return fail(error, "shaderName is not a string");
            read.programKey.assign(value.GetString(), value.GetStringLength());
            read.hasProgramKey = true;
            continue;
        }
        UniformValue uniform;
        // Unusable members are skipped before the count is tested, so they don't use up the limit.
        // The 65th usable uniform refuses the whole description instead of being dropped.
        if (!readUniform(name, value, &uniform)) continue;
        if (read.uniforms.size() >= kMaxUniforms) return fail(error, "too many uniforms");
        read.uniforms.push_back(std::move(uniform));
    }
    *out = std::move(read);
    if (error) error->clear();
    return true;
}

CustomFilter* CustomFilter::create() {
    return filter_support::autoreleased(new (std::nothrow) CustomFilter());
}

// A refused description still yields a filter, one without a program; getParseError tells the two
// outcomes apart.
CustomFilter* CustomFilter::create(const std::string& description) {
    CustomFilter* filter = create();
    if (filter) filter->setParameter(description.c_str());
    return filter;
}

void CustomFilter::setParameter(const char* description) {
    const std::size_t length = description ? std::strlen(description) : 0;
    FilterDescription read;
    if (!FilterDescription::read(description, length, &read, &_parseError)) {
        // The uniforms go; the files, the key and the program stay.
        _description = FilterDescription();
        return;
    }
    _description = std::move(read);
    // The names are kept outside _description because a refused text resets that struct, and a
    // later ensureProgram still needs them.
    _vertexFile = _description.vertexFile;
    _fragmentFile = _description.fragmentFile;
    if (_description.hasProgramKey) {
        _programKeyText = _description.programKey;
        // The pointer is taken again after each assignment, as assigning may move the string's
        // buffer. A description without "shaderName" leaves the earlier key in force.
        _programKey = _programKeyText.c_str();
    }
    ensureProgram();
}

GLProgram* CustomFilter::createProgram() {
    FileUtils* files = FileUtils::getInstance();
    // A filter made without a description gets here through initSprite, so a missing fragment name
    // is an ordinary case and is not logged.
    if (!files || _fragmentFile.empty()) return nullptr;
    const std::string fragment = shaderText(files, _fragmentFile);
    if (fragment.empty()) {
        printLog("CustomFilter: cannot read fragment shader \"%s\"", _fragmentFile.c_str());
        return nullptr;
    }
    std::string vertex;
    if (!_vertexFile.empty()) {
        vertex = shaderText(files, _vertexFile);
        if (vertex.empty()) {
            printLog("CustomFilter: cannot read vertex shader \"%s\"", _vertexFile.c_str());
            return nullptr;
        }
    }
    // The built-in vertex stage leaves out the model-view because the quad's vertices are already
    // in world space; a vertex file named by a description has to do the same.
    return GLProgram::createWithByteArrays(
        _vertexFile.empty() ? shaders::positionTextureColorNoMVPVert : vertex.c_str(), fragment.c_str());
}

void CustomFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

// Values go through the program state, so the parameter is unused and initSprite can pass null. An
// array such as [1, 0.5, 0] has three components and is written as a Vec3.
void CustomFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    for (const FilterDescription::UniformValue& uniform : _description.uniforms) {
        const float* v = uniform.values;
        switch (uniform.components) {
            case 1:
                _programState->setUniformFloat(uniform.name, v[0]);
                break;
            case 2:
                _programState->setUniformVec2(uniform.name, Vec2(v[0], v[1]));
                break;
            case 3:
                _programState->setUniformVec3(uniform.name, Vec3(v[0], v[1], v[2]));
                break;
            case 4:
                _programState->setUniformVec4(uniform.name, Vec4(v[0], v[1], v[2], v[3]));
                break;
            default:
                break;
        }
    }
}

}  // namespace extension
}  // namespace bolt
