/*
 * Records values for a shader program's user uniforms and vertex attributes on the CPU and sends
 * them to GL when something is drawn. Setters find a value by name or location and store into it;
 * apply makes the program current, uploads its builtins, points the attribute arrays and then
 * uploads the uniforms. The values point into the program's own records, which can move with a
 * link, so the entry points that read the tables first call refreshBindings, which rebuilds them
 * when the program's link count has changed. The state retains its program, while the values hold
 * plain pointers to it.
 */
#include "bolt/renderer/programs/GLProgramState.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramStateStore.h"

namespace bolt {

// ---- UniformValue ----

UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _program(program) {}

// The uniform's GL type, not the setter last used, decides which union member is read here, so a
// caller must use the setter that fits the type: setFloat for a GL_FLOAT, setVec3 for a
// GL_FLOAT_VEC3.
void UniformValue::apply() {
    if (_useCallback) {
        if (_callback) _callback(_program, _uniform);
        return;
    }
    // A default-constructed value has neither record nor program and uploads nothing. The callback
    // branch above comes before this test, so a callback runs even then and receives the null
    // pointers.
    if (!_uniform || !_program) return;
    const GLint location = _uniform->location;
    switch (_uniform->type) {
        case GL_INT:
            _program->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniformLocationF32(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniformLocationF32(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniformLocationF32(location, _value.v3Value[0], _value.v3Value[1],
                                            _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformLocationF32(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                            _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _program->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        case GL_SAMPLER_2D:
            // A sampler needs two steps: the uniform receives the number of the texture unit, not
            // the texture's name, and the texture is then bound on that same unit.
            _program->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            glstate::bindTextureOnUnit(static_cast<int>(_value.tex.textureUnit), _value.tex.textureId);
            break;
        default:
            break;
    }
}

// Each plain setter calls this first, so the latest call wins: a value set after a callback brings
// the upload back. Dropping the function also frees whatever it captured.
void UniformValue::clearCallback() {
    _useCallback = false;
    _callback = nullptr;
}

void UniformValue::setFloat(float value) {
    clearCallback();
    _value.floatValue = value;
}

void UniformValue::setInt(int value) {
    clearCallback();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    clearCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    clearCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    clearCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    clearCallback();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    clearCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

// The stored value is left alone, but apply ignores it while the flag is set. The flag is kept
// apart from the function so that an empty function still counts as a callback and suppresses the
// upload.
void UniformValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
}

// ---- VertexAttribValue ----

namespace {

// Bytes of one component; 0 for a type GL has no vertex arrays of.
GLsizeiptr componentBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_FIXED:
        case GL_FLOAT:
            return 4;
        // Zero doubles as the "not a vertex type" answer: isValidFormat refuses a type whose
        // component size is 0.
        default:
            return 0;
    }
}

}  // namespace

// Three GL_FLOAT components with stride 2048 pass; stride 2049, a negative stride or five
// components do not. Stride 0 is valid and means tightly packed elements.
bool VertexAttribValue::isValidFormat(GLint size, GLenum type, GLsizei stride) {
    return size >= 1 && size <= 4 && componentBytes(type) > 0 && stride >= 0 && stride <= kMaxStride;
}

VertexAttribValue::KeptValues::~KeptValues() {
    // A record that was never applied has no buffer, so it goes away without a GL call.
    if (buffer) glDeleteBuffers(1, &buffer);
}

// Shared by the three setters and the one place an attribute becomes enabled. The format is stored
// unchecked; GLProgramState tests it in attributeToSet before it calls a setter.
void VertexAttribValue::setFormat(GLint size, GLenum type, GLboolean normalized, GLsizei stride) {
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _enabled = true;
}

// The size of one element without its stride: 3 GL_FLOAT components give 12 bytes, 4
// GL_UNSIGNED_BYTE components give 4. apply uses it as the least amount of data that must be
// readable.
GLsizeiptr VertexAttribValue::elementBytes() const {
    return componentBytes(_pointer.type) * _pointer.size;
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    setFormat(size, type, normalized, stride);
    _source = Source::Pointer;
    _pointer.pointer = pointer;
    // Gives up this copy's share of any kept values; if it was the last share, their GL buffer is
    // deleted with them.
    _kept.reset();
}

void VertexAttribValue::setOffset(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                  GLintptr offset) {
    setFormat(size, type, normalized, stride);
    _source = Source::Offset;
    // glVertexAttribPointer takes a buffer offset through its pointer parameter, so the offset is
    // stored in that form, and apply turns it back into a number for its range check.
    _pointer.pointer = reinterpret_cast<const GLvoid*>(offset);
    _kept.reset();
}

void VertexAttribValue::setValues(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                  std::vector<GLfloat> values) {
    setFormat(size, type, normalized, stride);
    _source = Source::Values;
    // Null here means offset 0: the kept values are read from the start of their own buffer.
    _pointer.pointer = nullptr;
    // A fresh record: other copies of this value keep the values and buffer they had.
    _kept = std::make_shared<KeptValues>();
    _kept->values = std::move(values);
}

bool VertexAttribValue::apply(GLuint boundBuffer, GLint boundSize) {
    if (!_enabled || !_vertexAttrib) return false;
    switch (_source) {
        case Source::Pointer:
            break;
        case Source::Offset: {
            // With no buffer bound GL would take the offset for an address in client memory.
            const auto offset = reinterpret_cast<std::uintptr_t>(_pointer.pointer);
            // The size test must come before the subtraction, which would otherwise go negative
            // and turn into a huge unsigned limit. With a 100-byte buffer and 12-byte elements the
            // last accepted offset is 88; 89 is refused. Only the first element is checked, not
            // the number of vertices the draw will read.
            if (boundBuffer == 0 || boundSize < elementBytes() ||
                offset > static_cast<std::uintptr_t>(boundSize - elementBytes()))
                return false;
            break;
        }
        case Source::Values: {
            KeptValues& kept = *_kept;
            const auto bytes = static_cast<GLsizeiptr>(kept.values.size() * sizeof(GLfloat));
            // An empty or too short vector leaves the array unpointed, and no buffer is made for
            // it.
            if (bytes < elementBytes()) return false;
            if (!kept.buffer) glGenBuffers(1, &kept.buffer);
            if (!kept.buffer) return false;  // no GL context
            // glVertexAttribPointer captures whichever array buffer is bound at the time of the
            // call, so the kept buffer has to be bound before it, even when the data was uploaded
            // earlier.
            glBindBuffer(GL_ARRAY_BUFFER, kept.buffer);
            // The upload happens once per record. setValues starts a new record with this flag
            // false, so new values are uploaded at the next apply.
            if (!kept.uploaded) {
                glBufferData(GL_ARRAY_BUFFER, bytes, kept.values.data(), GL_STATIC_DRAW);
                kept.uploaded = true;
            }
            glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                                  _pointer.stride, nullptr);
            // Puts the caller's buffer back. The array already remembers its own buffer, while
            // attributes applied after this one may hold offsets into the caller's.
            glBindBuffer(GL_ARRAY_BUFFER, boundBuffer);
            return true;
        }
    }
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
    return true;
}

// ---- GLProgramState ----

GLProgramState* GLProgramState::create(GLProgram* program) {
    if (!program) {
        printLog("GLProgramState::create: no program given");
        return nullptr;
    }
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    // The object has not been handed out yet, so a failed init can delete it directly.
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    state->autorelease();
    return state;
}

// Joins two lookups: the cache turns the key into a program, and the store turns the program into
// its shared state. A key without a program ends here, before the store is asked.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(std::string_view key) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    if (!program) return nullptr;
    return GLProgramStateStore::getInstance()->getGLProgramState(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    if (!program) return nullptr;
    return GLProgramStateStore::getInstance()->getGLProgramState(program);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    // Balances the retain taken in init. The pointer is null if init never succeeded.
    if (_glprogram) _glprogram->release();
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    // A bound state keeps its program and its values: the store finds shared states by their
    // program, so switching one here would leave the store's key behind. setGLProgram switches.
    if (_glprogram) {
        // Repeating init with the same program takes no second retain and leaves the values as
        // they are.
        if (program == _glprogram) return true;
        printLog("GLProgramState::init: the state already has a program; setGLProgram switches it");
        return false;
    }
    program->retain();
    _glprogram = program;
    bindValuesToProgramTables();
    // Refreshed once more on first use, as the values may have been made before the program's
    // final link.
    _uniformAttributeValueDirty = true;
    return true;
}

// Builds new tables from the program's current records, carries over what was set under the same
// names, then swaps them in. Values whose names the new link no longer has are dropped with the
// old tables.
void GLProgramState::bindValuesToProgramTables() {
    GLProgram* program = _glprogram;

    // Values keep what was set on them by uniform name; their locations may move with a link.
    std::unordered_map<GLint, UniformValue> uniforms;
    std::unordered_map<std::string, GLint> uniformsByName;
    for (const auto& entry : program->getUserUniforms()) {
        Uniform* record = program->getUniform(entry.first);
        UniformValue value(record, program);
        // The old value is reached in two steps, from name to old location to value. If a uniform
        // moved from location 3 to 5, its name still leads to 3 in the old tables, and the value
        // is stored again under 5.
        auto named = _uniformsByName.find(entry.first);
        if (named != _uniformsByName.end()) {
            auto previous = _uniforms.find(named->second);
            if (previous != _uniforms.end()) {
                // The move brings the old record pointer along with the value or callback, so the
                // record and program must be set again right after it.
                value = std::move(previous->second);
                value._uniform = record;
                value._program = program;
            }
        }
        uniformsByName[entry.first] = record->location;
        uniforms[record->location] = std::move(value);
    }
    _uniforms.swap(uniforms);
    _uniformsByName.swap(uniformsByName);

    std::unordered_map<std::string, VertexAttribValue> attributes;
    // Recomputed from zero, because a link can move an attribute to another location and its old
    // bit would then stand for the wrong array.
    _vertexAttribsFlags = 0;
    for (const auto& entry : program->getVertexAttribs()) {
        VertexAttrib* record = program->getVertexAttrib(entry.first);
        VertexAttribValue value(record);
        auto previous = _attributes.find(entry.first);
        if (previous != _attributes.end()) {
            // Copying shares the kept values, so a relink neither duplicates nor uploads them
            // again. The old copy disappears with the old table.
            value = previous->second;
            value._vertexAttrib = record;
        }
        _vertexAttribsFlags |= attributeBit(value);
        attributes[entry.first] = value;
    }
    _attributes.swap(attributes);
    // Remembering the link count is what lets refreshBindings notice a later link.
    _boundLinkCount = program->getLinkCount();
}

// Cheap when nothing changed, so it can run at the start of each lookup and apply step. A rebuild
// replaces the tables, which ends the life of UniformValue and VertexAttribValue pointers handed
// out earlier.
void GLProgramState::refreshBindings() {
    if (!_glprogram) return;
    if (!_uniformAttributeValueDirty && _boundLinkCount == _glprogram->getLinkCount()) return;
    bindValuesToProgramTables();
    _uniformAttributeValueDirty = false;
}

// Leaves the state unbound, as init requires before it accepts another program. Texture units are
// handed out from 1 again, since the names they were assigned to belonged to the old program.
void GLProgramState::resetGLProgram() {
    if (_glprogram) _glprogram->release();
    _glprogram = nullptr;
    _uniforms.clear();
    _uniformsByName.clear();
    _attributes.clear();
    _boundTextureUnits.clear();
    _textureUnitIndex = 1;
    _vertexAttribsFlags = 0;
}

void GLProgramState::setGLProgram(GLProgram* program) {
    if (program == _glprogram) return;
    if (!program) {
        printLog("GLProgramState::setGLProgram: no program given; the state keeps its program");
        return;
    }
    program->retain();  // before the reset, which may release the last other reference to it
    // The tables are emptied before init rebuilds them, so no value set for the old program
    // carries over, even where both programs use the same uniform name.
    resetGLProgram();
    init(program);
    // Ends the temporary hold taken above; init has taken the state's own retain by now.
    program->release();
}

// The order matters: uniforms are uploaded to the current program, so applyGLProgram has to make
// it current before applyUniforms runs.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_glprogram) return;
    refreshBindings();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

uint32_t GLProgramState::attributeBit(const VertexAttribValue& value) {
    const VertexAttrib* record = value.getVertexAttrib();
    // Location 3 gives bit 8. An attribute that was never set, or one at location 16 or above,
    // gives 0 and is skipped by applyAttributes.
    if (!value.isEnabled() || !record || record->index >= 16) return 0;
    return 1u << record->index;
}

uint32_t GLProgramState::applyAttributes(bool applyAttribFlags) {
    refreshBindings();
    // Leaves before the vertex-array binding and the enable mask are touched, so arrays the caller
    // set up itself stay in force.
    if (_vertexAttribsFlags == 0) return 0;
    // Array pointers are vertex-array state: they go where the enable mask goes, the default one.
    if (applyAttribFlags) glstate::bindVertexArray(0);
    GLint boundBuffer = 0;
    // One query serves the whole loop, because each VertexAttribValue::apply that binds its own
    // buffer restores this one.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
    GLint boundSize = 0;
    // Asking for the size with no buffer bound is a GL error, so the size then stays 0.
    if (boundBuffer > 0) glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &boundSize);
    uint32_t pointed = 0;
    for (auto& entry : _attributes) {
        const uint32_t bit = attributeBit(entry.second);
        if (bit && entry.second.apply(static_cast<GLuint>(boundBuffer > 0 ? boundBuffer : 0), boundSize))
            pointed |= bit;
    }
    // The mask holds the arrays pointed just now, not all those set. With attributes set at
    // locations 0 and 2 and the offset of the second refused, the flags are 5 but the mask is 1,
    // so the draw does not read a stale pointer.
    if (applyAttribFlags) glstate::setVertexAttribMask(pointed);
    return pointed;
}

void GLProgramState::applyUniforms() {
    refreshBindings();
    // The table has no fixed order. Textures set through setUniformTexture do not depend on one,
    // as each name has its own unit.
    for (auto& entry : _uniforms) entry.second.apply();
}

ssize_t GLProgramState::getUniformCount() {
    refreshBindings();
    return static_cast<ssize_t>(_uniforms.size());
}

ssize_t GLProgramState::getVertexAttribCount() {
    refreshBindings();
    return static_cast<ssize_t>(_attributes.size());
}

uint32_t GLProgramState::getVertexAttribsFlags() {
    refreshBindings();
    return _vertexAttribsFlags;
}

// The pointer leads into the state's table and holds only until a refresh rebuilds it, so look the
// value up again after the program has been linked.
UniformValue* GLProgramState::findUniformValue(const std::string& name) {
    refreshBindings();
    auto named = _uniformsByName.find(name);
    if (named == _uniformsByName.end()) return nullptr;
    auto it = _uniforms.find(named->second);
    return it == _uniforms.end() ? nullptr : &it->second;
}

// The location is read against the latest link. One obtained before a relink may now belong to
// another uniform or to none, whereas names keep working.
UniformValue* GLProgramState::findUniformValue(GLint location) {
    refreshBindings();
    auto it = _uniforms.find(location);
    return it == _uniforms.end() ? nullptr : &it->second;
}

// Like the other setters by name, this silently ignores a name the program has no user uniform
// for.
void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName,
                                        const UniformValue::Callback& callback) {
    if (UniformValue* v = findUniformValue(uniformName)) v->setCallback(callback);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    UniformValue* v = findUniformValue(uniformName);
    // Checked before a unit is assigned, so an unknown name does not use one up.
    if (!v) return;
    GLuint unit = 0;
    auto bound = _boundTextureUnits.find(uniformName);
    // A name keeps its unit for as long as the state keeps its program, through relinks too. The
    // first texture uniform set gets unit 1 and the second unit 2; setting the first again changes
    // its texture but stays on unit 1.
    if (bound != _boundTextureUnits.end()) {
        unit = bound->second;
    } else {
        // The GL state cache tracks units 0 to 15 only; unit 0 is the node's own texture.
        if (_textureUnitIndex >= static_cast<GLuint>(glstate::MAX_TEXTURE_UNITS)) {
            printLog("GLProgramState: no texture unit left for uniform %s", uniformName.c_str());
            return;
        }
        // Units 1 to 15 can be handed out, so a sixteenth texture uniform is refused above and
        // keeps its previous value.
        unit = _textureUnitIndex++;
        _boundTextureUnits[uniformName] = unit;
    }
    v->setTexture(textureId, unit);
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value) {
    if (UniformValue* v = findUniformValue(uniformLocation)) v->setMat4(value);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
    UniformValue* v = findUniformValue(uniformLocation);
    if (!v || !v->getUniform()) return;
    // Goes through the name because units are recorded by name; setting the same sampler by
    // location and by name therefore uses one unit.
    const std::string name = v->getUniform()->name;
    setUniformTexture(name, textureId);
}

VertexAttribValue* GLProgramState::attributeToSet(const std::string& name, GLint size, GLenum type,
                                                  GLsizei stride) {
    refreshBindings();
    auto it = _attributes.find(name);
    if (it == _attributes.end()) return nullptr;
    // Testing the format at set time means a refused call leaves the attribute's earlier array
    // recorded and still applied.
    if (!VertexAttribValue::isValidFormat(size, type, stride)) {
        printLog(
            "GLProgramState: attribute %s: %d components of type 0x%04X, stride %d, is no vertex array "
            "format; it is not set",
            name.c_str(), size, type, stride);
        return nullptr;
    }
    return &it->second;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    VertexAttribValue* value = attributeToSet(name, size, type, stride);
    if (!value) return;
    value->setPointer(size, type, normalized, stride, pointer);
    // Marks the attribute as set, which is what makes applyAttributes do any work. Whether the
    // array can really be read is decided at each apply.
    _vertexAttribsFlags |= attributeBit(*value);
}

void GLProgramState::setVertexAttribOffset(const std::string& name, GLint size, GLenum type,
                                           GLboolean normalized, GLsizei stride, GLintptr offset) {
    VertexAttribValue* value = attributeToSet(name, size, type, stride);
    if (!value) return;
    // Refused before anything is stored, so the attribute keeps its earlier array. Stored as an
    // address, a negative offset would read back as a very large unsigned number.
    if (offset < 0) {
        printLog("GLProgramState: attribute %s: offset %ld is before the buffer; it is not set", name.c_str(),
                 static_cast<long>(offset));
        return;
    }
    value->setOffset(size, type, normalized, stride, offset);
    _vertexAttribsFlags |= attributeBit(*value);
}

void GLProgramState::setVertexAttribValues(const std::string& name, GLint size, GLenum type,
                                           GLboolean normalized, GLsizei stride,
                                           std::vector<GLfloat> values) {
    VertexAttribValue* value = attributeToSet(name, size, type, stride);
    if (!value) return;
    // The vector is moved all the way into the kept record, so a caller that passes a temporary
    // pays for no copy. Its length is not checked here: a vector shorter than one element is
    // recorded, but apply points no array for it.
    value->setValues(size, type, normalized, stride, std::move(values));
    _vertexAttribsFlags |= attributeBit(*value);
}

}  // namespace bolt
