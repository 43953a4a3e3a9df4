#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/programs/GLProgram.h"

namespace bolt {

class Texture2D;

// The CPU-side value of one user uniform, uploaded by apply(). It points at the program's record
// of the uniform; the owning state re-points it whenever the program is linked again.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* program);

    // Uploads the stored value (through the program's value cache) or calls the callback. The
    // program must be current. Types with no upload path (bool and int vectors, mat2, mat3, cube
    // samplers) are fed only by a callback.
    void apply();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setTexture(GLuint textureId, GLuint textureUnit);
    // Called with (program, uniform record) at every apply in place of an upload. An empty
    // function makes apply do nothing for this uniform.
    void setCallback(const Callback& callback);

    Uniform* getUniform() const { return _uniform; }
    bool isCallback() const { return _useCallback; }
    GLuint getTextureUnit() const { return _value.tex.textureUnit; }
    GLuint getTextureId() const { return _value.tex.textureId; }

private:
    friend class GLProgramState;
    void clearCallback();

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;  // not retained: the owning state retains it
    bool _useCallback = false;
    union Value {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
    } _value = {};
    Callback _callback;
};

// A vertex-attribute array recorded for later draws, in one of three forms: a pointer its caller
// vouches for (client memory it keeps, or an offset into the buffer it binds), an offset into
// whatever array buffer is bound when the state is applied, or values the state keeps itself and
// gives GL in a buffer of its own.
class VertexAttribValue {
public:
    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

    // The element format of an array GL accepts: 1 to 4 components of a vertex type, and a stride
    // from 0 to kMaxStride bytes. GL refuses any other and keeps the array's previous pointer,
    // which may be another draw's client memory.
    static constexpr GLsizei kMaxStride = 2048;
    static bool isValidFormat(GLint size, GLenum type, GLsizei stride);

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    void setOffset(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLintptr offset);
    void setValues(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                   std::vector<GLfloat> values);
    // Points the array (glVertexAttribPointer) when it is enabled and what it reads is GL's to read:
    // an offset needs a bound array buffer (`boundBuffer`, of `boundSize` bytes) that holds at least
    // one element past it. Answers whether it pointed the array; the caller enables only those.
    bool apply(GLuint boundBuffer, GLint boundSize);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    friend class GLProgramState;

    enum class Source { Pointer, Offset, Values };
    // The values and the GL buffer made of them, shared by the copies of this value (a relink
    // copies the state's values); the buffer goes with the last copy.
    struct KeptValues {
        std::vector<GLfloat> values;
        GLuint buffer = 0;
        bool uploaded = false;
        ~KeptValues();
    };

    void setFormat(GLint size, GLenum type, GLboolean normalized, GLsizei stride);
    GLsizeiptr elementBytes() const;

    VertexAttrib* _vertexAttrib = nullptr;
    bool _enabled = false;
    Source _source = Source::Pointer;
    struct {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
    std::shared_ptr<KeptValues> _kept;
};

// A program plus values for its user uniforms and vertex attributes, applied together when a
// node draws. Shared states (getOrCreateWith...) are one per program, kept by the program-state
// store; `create` makes a private one. Setters never touch GL. Main thread only.
class GLProgramState : public Ref {
public:
    // Null for a null program.
    static GLProgramState* create(GLProgram* program);
    // The shared state of the cached program under `key`; null when the key holds none.
    static GLProgramState* getOrCreateWithGLProgramName(std::string_view key);
    // The shared state of `program`; null for a null program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);

    GLProgramState();
    ~GLProgramState() override;
    // Binds a program to a state that has none. A bound state answers true for its own program
    // and refuses (false, logged) any other: setGLProgram is the switch.
    bool init(GLProgram* program);

    GLProgram* getGLProgram() const { return _glprogram; }
    void setGLProgram(GLProgram* program);

    // refreshBindings, use, builtins from modelView, attributes (with the enable mask), uniforms.
    void apply(const Mat4& modelView);
    // refreshBindings, use, builtins: for callers that set up their own vertex arrays.
    void applyGLProgram(const Mat4& modelView);
    // Points the arrays of the attributes set on the state that GL may read now (see
    // VertexAttribValue::apply) and answers their locations as a mask. With applyAttribFlags, on
    // the default vertex-array state, exactly those arrays are enabled; without, the caller enables
    // them (in a vertex-array object it has bound). A state with no attribute set changes nothing.
    uint32_t applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

    // Texture2D overloads take the texture's GL name (Texture2D::getName); they are templates so
    // this header needs no texture header, and resolve wherever Texture2D is complete.
    template <typename T, typename = std::enable_if_t<std::is_same<T, Texture2D>::value>>
    void setUniformTexture(const std::string& uniformName, T* texture) {
        setUniformTexture(uniformName, texture ? static_cast<GLuint>(texture->getName()) : 0u);
    }
    template <typename T, typename = std::enable_if_t<std::is_same<T, Texture2D>::value>>
    void setUniformTexture(GLint uniformLocation, T* texture) {
        setUniformTexture(uniformLocation, texture ? static_cast<GLuint>(texture->getName()) : 0u);
    }

    // A pointer the caller vouches for at every draw of the state: client memory it keeps alive, or
    // an offset into the array buffer it binds. An unknown name or a format GL refuses changes
    // nothing (logged).
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    // An offset into the array buffer bound when the state is applied; the array stays off while
    // no buffer is bound or the offset is past its end.
    void setVertexAttribOffset(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                               GLsizei stride, GLintptr offset);
    // Values the state keeps and GL reads from a buffer of the state's, made at the first apply.
    void setVertexAttribValues(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                               GLsizei stride, std::vector<GLfloat> values);

    // Null when the program has no user uniform of that name.
    UniformValue* findUniformValue(const std::string& name);

    // These follow the program's latest link, so they may refresh the values first.
    ssize_t getUniformCount();
    ssize_t getVertexAttribCount();
    uint32_t getVertexAttribsFlags();

protected:
    // Re-points every value at the program's current records when they may have moved: on first
    // use, and after every link of the program since the last refresh.
    void refreshBindings();
    void bindValuesToProgramTables();
    void resetGLProgram();
    UniformValue* findUniformValue(GLint location);
    // The value of a known attribute, or null (logged) for an unknown name or a refused format.
    VertexAttribValue* attributeToSet(const std::string& name, GLint size, GLenum type, GLsizei stride);
    // Locations 0 to 15: the GL state cache enables no array beyond.
    static uint32_t attributeBit(const VertexAttribValue& value);

    bool _uniformAttributeValueDirty = true;
    unsigned int _boundLinkCount = 0;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, GLuint> _boundTextureUnits;
    GLuint _textureUnitIndex = 1;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;

private:
    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;
};

}  // namespace bolt
