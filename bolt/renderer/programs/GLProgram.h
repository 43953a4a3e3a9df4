#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/GL.h"

namespace bolt {

// An active user uniform of a linked program. Array uniforms are named without their "[0]".
struct Uniform {
    GLint location = -1;
    GLint size = 0;  // array length as GL reports it
    GLenum type = 0;
    std::string name;
};

// An active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index = 0;  // its location
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// One linked vertex + fragment shader pair. Every source is compiled behind the same prelude (a
// precision header and the engine's "BT_" uniforms), and the seven standard attributes are bound
// to fixed locations, so vertex layouts never look locations up. Uniform uploads go through a
// per-location cache of the last bytes sent, so unchanged values cost no GL call.
// Main thread only.
class GLProgram : public Ref {
public:
    // Fixed attribute locations.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX
    };
    // Built-in uniforms, in the order their locations are looked up.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX
    };

    // Keys of the default programs in the program cache.
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
        "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
        "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
        "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE =
        "ShaderPositionColorTexAsPointsize";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
        "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
    static constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
    static constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
    static constexpr const char* SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
    static constexpr const char* SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";

    // Built-in uniform names, indexed by the UNIFORM_ enum.
    static const char* const BUILTIN_UNIFORM_NAMES[UNIFORM_MAX];
    // Threshold of the alpha-test programs; a "BT_" name, so in neither table.
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "BT_alpha_value";

    // Fixed attribute names, indexed by the VERTEX_ATTRIB_ enum.
    static const char* const ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX];
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
    static constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

    // The prelude put in front of every source.
    static const char* const VERTEX_PRECISION_HEADER;
    static const char* const FRAGMENT_PRECISION_HEADER;
    static const char* const BUILTIN_UNIFORM_BLOCK;

    // Compiled, linked and with its built-ins located; autoreleased. Null when a shader fails to
    // compile or the program fails to link (the GL info log is logged).
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);

    // An empty program: run initWithByteArrays, bindAttribLocation, link and updateUniforms.
    GLProgram();
    ~GLProgram() override;

    // Either source may be null (that stage is left out). False when a given source fails to
    // compile; the shader's info log is logged and stays readable through get*ShaderLog.
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);

    // Binds the fixed attributes, links and rebuilds the attribute and uniform tables. False, with
    // the program's info log logged, when GL reports the link failed.
    bool link();
    // Looks up the built-in uniforms and points the samplers at texture units 0 to 3.
    void updateUniforms();
    void use();
    // Prepares for a rebuild after the GL context was lost: forgets the GL names (their context is
    // gone) and the value cache, keeps the object's identity.
    void reset();

    GLuint getProgram() const { return _program; }

    // Valid until the next link, which rebuilds both tables (see getLinkCount).
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }
    // Goes up by one with every link; holders of Uniform or VertexAttrib pointers compare it to
    // know when to look their records up again.
    unsigned int getLinkCount() const { return _linkCount; }

    GLint getAttribLocation(const std::string& attributeName) const;
    GLint queryUniformLocation(const std::string& name) const { return queryUniformLocation(name.c_str()); }
    GLint queryUniformLocation(const char* name) const;
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    // The location of a built-in (UNIFORM_ enum): -1 when unused, 0 before updateUniforms.
    GLint getBuiltinUniformLocation(int which) const;

    // Uploads to the current program, each skipped when the cache holds the same bytes. An element
    // count above gl::kMaxUniformElements reads, caches and uploads that many elements only.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationF32(GLint location, GLfloat f1);
    void setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWithFloatArray(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithVec3Array(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithVec4Array(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);

    // Feeds the built-ins this program uses from the director's projection, the given model-view,
    // the frame clock and rand().
    void setUniformsForBuiltins(const Mat4& modelView);
    void setUniformsForBuiltins();

    // Info logs of the shader objects; empty once link has deleted them.
    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    std::string getProgramLog() const;
    std::string getDescription() const;

protected:
    // True when the GL call must be made: the location is valid and the bytes differ from (or
    // are longer than) what was last sent there.
    bool cacheUniformValue(GLint location, const void* data, std::size_t bytes);
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void bindFixedAttribLocations();
    void collectVertexAttribs();
    void collectUserUniforms();
    void clearUniformCache();

    struct Flags {
        unsigned usesTime : 1;
        unsigned usesNormal : 1;
        unsigned usesMVP : 1;
        unsigned usesMV : 1;
        unsigned usesP : 1;
        unsigned usesRandom : 1;
    };

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    Flags _flags = {0, 0, 0, 0, 0, 0};
    unsigned int _linkCount = 0;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;

private:
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;
};

}  // namespace bolt
