#include "bolt/renderer/programs/GLProgramState.h"

#include <cstring>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramStateStore.h"

namespace bolt {

// ---- UniformValue ----

UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _program(program) {}

void UniformValue::apply() {
    if (_useCallback) {
        if (_callback) _callback(_program, _uniform);
        return;
    }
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
            _program->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            glstate::bindTextureOnUnit(static_cast<int>(_value.tex.textureUnit), _value.tex.textureId);
            break;
        default:
            break;
    }
}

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

void UniformValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
}

// ---- VertexAttribValue ----

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::apply() {
    if (!_enabled || !_vertexAttrib) return;
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
}

// ---- GLProgramState ----

GLProgramState* GLProgramState::create(GLProgram* program) {
    if (!program) {
        printLog("GLProgramState::create: no program given");
        return nullptr;
    }
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    state->autorelease();
    return state;
}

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
    if (_glprogram) _glprogram->release();
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    // A bound state keeps its program and its values: the store finds shared states by their
    // program, so switching one here would leave the store's key behind. setGLProgram switches.
    if (_glprogram) {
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

void GLProgramState::bindValuesToProgramTables() {
    GLProgram* program = _glprogram;

    // Values keep what was set on them by uniform name; their locations may move with a link.
    std::unordered_map<GLint, UniformValue> uniforms;
    std::unordered_map<std::string, GLint> uniformsByName;
    for (const auto& entry : program->getUserUniforms()) {
        Uniform* record = program->getUniform(entry.first);
        UniformValue value(record, program);
        auto named = _uniformsByName.find(entry.first);
        if (named != _uniformsByName.end()) {
            auto previous = _uniforms.find(named->second);
            if (previous != _uniforms.end()) {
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
    _vertexAttribsFlags = 0;
    for (const auto& entry : program->getVertexAttribs()) {
        VertexAttrib* record = program->getVertexAttrib(entry.first);
        VertexAttribValue value(record);
        auto previous = _attributes.find(entry.first);
        if (previous != _attributes.end()) {
            value = previous->second;
            value._vertexAttrib = record;
        }
        if (value._enabled) _vertexAttribsFlags |= 1u << (record->index % 32);
        attributes[entry.first] = value;
    }
    _attributes.swap(attributes);
    _boundLinkCount = program->getLinkCount();
}

void GLProgramState::refreshBindings() {
    if (!_glprogram) return;
    if (!_uniformAttributeValueDirty && _boundLinkCount == _glprogram->getLinkCount()) return;
    bindValuesToProgramTables();
    _uniformAttributeValueDirty = false;
}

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
    resetGLProgram();
    init(program);
    program->release();
}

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

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    refreshBindings();
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) glstate::setVertexAttribMask(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    refreshBindings();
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

UniformValue* GLProgramState::findUniformValue(const std::string& name) {
    refreshBindings();
    auto named = _uniformsByName.find(name);
    if (named == _uniformsByName.end()) return nullptr;
    auto it = _uniforms.find(named->second);
    return it == _uniforms.end() ? nullptr : &it->second;
}

UniformValue* GLProgramState::findUniformValue(GLint location) {
    refreshBindings();
    auto it = _uniforms.find(location);
    return it == _uniforms.end() ? nullptr : &it->second;
}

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
    if (!v) return;
    GLuint unit = 0;
    auto bound = _boundTextureUnits.find(uniformName);
    if (bound != _boundTextureUnits.end()) {
        unit = bound->second;
    } else {
        // The GL state cache tracks units 0 to 15 only; unit 0 is the node's own texture.
        if (_textureUnitIndex >= static_cast<GLuint>(glstate::MAX_TEXTURE_UNITS)) {
            printLog("GLProgramState: no texture unit left for uniform %s", uniformName.c_str());
            return;
        }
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
    const std::string name = v->getUniform()->name;
    setUniformTexture(name, textureId);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    refreshBindings();
    auto it = _attributes.find(name);
    if (it == _attributes.end()) return;
    it->second.setPointer(size, type, normalized, stride, pointer);
    if (it->second.getVertexAttrib()) _vertexAttribsFlags |= 1u << (it->second.getVertexAttrib()->index % 32);
}

}  // namespace bolt
