/*
 * Turns a vertex and a fragment source into a linked GL program and records what the link
 * produced. The path is init (compile and attach), link (fix the attribute locations, link, list
 * the active attributes and user uniforms), then updateUniforms (locate the built-ins, set the
 * sampler units). The create functions run all three; a caller who constructs the object runs them
 * in that order. These steps share the GL names _program, _vertShader and _fragShader, where 0
 * means none, and the shader objects last only until link. Locations belong to one link, so each
 * link needs a new updateUniforms.
 */
#include "bolt/renderer/programs/GLProgram.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"

namespace bolt {

// updateUniforms stores the location of entry i in _builtInUniforms[i], so the order here must
// match the UNIFORM_ enum. BT_AmbientColor is looked up like the others but is not declared in
// BUILTIN_UNIFORM_BLOCK, so a shader that wants it declares it itself.
const char* const GLProgram::BUILTIN_UNIFORM_NAMES[UNIFORM_MAX] = {
    "BT_AmbientColor", "BT_PMatrix",  "BT_MVMatrix", "BT_MVPMatrix", "BT_NormalMatrix",
    "BT_Time",         "BT_SinTime",  "BT_CosTime",  "BT_Random01",  "BT_Texture0",
    "BT_Texture1",     "BT_Texture2", "BT_Texture3",
};

// The index is the location each name is bound to: a_position gets 0, a_texCoord 2 and a_normal 6.
// Moving an entry without its VERTEX_ATTRIB_ constant would feed vertex data to the wrong input.
const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    "a_position", "a_color", "a_texCoord", "a_texCoord1", "a_texCoord2", "a_texCoord3", "a_normal",
};

const char* const GLProgram::VERTEX_PRECISION_HEADER = "precision highp float;\n precision highp int;\n";
const char* const GLProgram::FRAGMENT_PRECISION_HEADER =
    "precision mediump float;\n precision mediump int;\n";
// Goes in front of both stages, so a shader that declares one of these names again declares it
// twice. Uniforms a shader never reads cost nothing here: they are not active after the link and
// their location is -1.
const char* const GLProgram::BUILTIN_UNIFORM_BLOCK =
    "uniform mat4 BT_PMatrix;\n"
    "uniform mat4 BT_MVMatrix;\n"
    "uniform mat4 BT_MVPMatrix;\n"
    "uniform mat3 BT_NormalMatrix;\n"
    "uniform vec4 BT_Time;\n"
    "uniform vec4 BT_SinTime;\n"
    "uniform vec4 BT_CosTime;\n"
    "uniform vec4 BT_Random01;\n"
    "uniform sampler2D BT_Texture0;\n"
    "uniform sampler2D BT_Texture1;\n"
    "uniform sampler2D BT_Texture2;\n"
    "uniform sampler2D BT_Texture3;\n"
    "//BT INCLUDES END\n\n";

namespace glprogram_detail {

std::string shaderInfoLog(GLuint shader) {
    if (shader == 0) return std::string();
    GLint length = 0;
    // The length GL reports includes the terminating null and is 0 when there is no log. The
    // buffer below is zero-filled and one byte longer, so the text is terminated whatever GL
    // writes.
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    return std::string(text.data());
}

std::string programInfoLog(GLuint program) {
    if (program == 0) return std::string();
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    return std::string(text.data());
}

// Takes over the construction reference: a failure releases it and a success hands it to the
// autorelease pool, so a caller who wants to keep the program must retain it. After a failed init
// the link is not tried.
GLProgram* finishCreate(GLProgram* program, bool initialised) {
    // A program that cannot be built is of no use to anyone: drop it at once, GL objects too.
    if (!initialised || !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

}  // namespace glprogram_detail

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    GLProgram* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    return glprogram_detail::finishCreate(program, program->initWithByteArrays(vertexSource, fragmentSource));
}

GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    GLProgram* program = new (std::nothrow) GLProgram();
    if (!program) return nullptr;
    return glprogram_detail::finishCreate(program, program->initWithFilenames(vertexFile, fragmentFile));
}

GLProgram::GLProgram() = default;

// After reset the names are all 0, so nothing is deleted for a context that is already gone.
GLProgram::~GLProgram() {
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program) glstate::deleteProgramCached(_program);
    _program = 0;
    clearUniformCache();
}

// On a failed compile this returns before anything is attached, with _program already created and
// the failed shader kept so that its log can be read. The next init or the destructor deletes
// both.
bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    // Initialising again replaces the GL objects of the first time instead of leaking them.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    if (_program) glstate::deleteProgramCached(_program);
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;

    if (vertexSource && !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource)) {
        printLog("GLProgram: failed to compile the vertex shader: %s", getVertexShaderLog().c_str());
        return false;
    }
    if (fragmentSource && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        printLog("GLProgram: failed to compile the fragment shader: %s", getFragmentShaderLog().c_str());
        return false;
    }
    // A stage whose source was null still has the name 0 and is not attached.
    if (_vertShader) glAttachShader(_program, _vertShader);
    if (_fragShader) glAttachShader(_program, _fragShader);
    // Cached values are keyed by location, and the new program can use the same location numbers
    // for other uniforms.
    clearUniformCache();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    // A shader file that is not there is said as such (each one), not later as a failed link of
    // an empty shader.
    const std::string vertexPath = files->fullPathOrWarn("GLProgram", vertexFile);
    const std::string fragmentPath = files->fullPathOrWarn("GLProgram", fragmentFile);
    if (vertexPath.empty() || fragmentPath.empty()) return false;
    // These strings need to live only through the call, because glShaderSource copies the text.
    const std::string vertexSource = files->getStringFromFile(vertexPath);
    const std::string fragmentSource = files->getStringFromFile(fragmentPath);
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

// Stores the new name in *shader before compiling, so the caller can still read the info log of a
// shader that failed and delete it later.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (!source) return false;
    *shader = glCreateShader(type);
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? VERTEX_PRECISION_HEADER : FRAGMENT_PRECISION_HEADER,
        BUILTIN_UNIFORM_BLOCK,
        source,
    };
    // The null lengths make GL read each of the three pieces up to its terminating null. The
    // prelude comes first, so a #version line in the source would not be at the start, where GLSL
    // requires it.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// A binding takes effect at the next link, so this has to run before glLinkProgram. Names a shader
// does not use are harmless to bind.
void GLProgram::bindFixedAttribLocations() {
    for (GLuint i = 0; i < VERTEX_ATTRIB_MAX; ++i) glBindAttribLocation(_program, i, ATTRIBUTE_NAMES[i]);
}

bool GLProgram::link() {
    if (_program == 0) {
        printLog("GLProgram: link without a program; run initWithByteArrays first");
        return false;
    }
    bindFixedAttribLocations();
    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);

    // A link resets every uniform of the program to zero, so what the cache says was sent is stale.
    clearUniformCache();
    collectVertexAttribs();
    collectUserUniforms();
    // Counted for a failed link too, because the tables were cleared and old Uniform and
    // VertexAttrib pointers are dead either way. The early return above leaves both the tables and
    // the count alone.
    ++_linkCount;

    // GL only marks an attached shader for deletion and keeps it alive while the program holds it.
    // Zeroing the names keeps the next init and the destructor from deleting them a second time.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;

    if (status != GL_TRUE) {
        printLog("GLProgram: failed to link program %u: %s", _program,
                 glprogram_detail::programInfoLog(_program).c_str());
        return false;
    }
    return true;
}

void GLProgram::collectVertexAttribs() {
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength < 1) return;

    std::vector<GLchar> name(static_cast<std::size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &attribute.size,
                          &attribute.type, name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        attribute.name = std::string(name.data());
        // The position in GL's active list is not the location. A shader using only a_position and
        // a_texCoord has list entries 0 and 1, but the locations are 0 and 2.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::collectUserUniforms() {
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength < 1) return;

    std::vector<GLchar> name(static_cast<std::size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        std::string uniformName(name.data());
        // Names beginning "BT_" belong to the engine.
        if (uniformName.compare(0, 3, "BT_") == 0) continue;
        // GL reports an array by its first element: "u_weights[0]" with size 4 is stored as
        // "u_weights" with size 4, and GL accepts the short name for the location too. With a
        // longest name of 3 or less, terminator included, no name can hold an index such as "[0]".
        if (maxLength > 3) {
            const std::size_t bracket = uniformName.rfind('[');
            if (bracket != std::string::npos) uniformName.erase(bracket);
        }
        uniform.name = uniformName;
        uniform.location = glGetUniformLocation(_program, uniformName.c_str());
        _userUniforms[uniformName] = uniform;
    }
}

// Needs a linked program. Built-ins the shaders do not use get location -1, and the flags record
// which groups are in use; one of the three time uniforms is enough for usesTime.
void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = glGetUniformLocation(_program, BUILTIN_UNIFORM_NAMES[i]);

    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // Uniform uploads go to the current program, so this one must be made current before the
    // samplers are set. It stays current afterwards.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // Relies on the four sampler constants being consecutive: unit 2 reads entry 9 + 2 = 11,
        // UNIFORM_SAMPLER2, and points BT_Texture2 at texture unit 2.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use() {
    glstate::useProgramCached(_program);
}

// Has to come before initWithByteArrays after a context loss, since init would otherwise delete
// the old numbers, which may name other objects in the new context. The attribute and uniform
// tables and the link count stay as they are until the next link.
void GLProgram::reset() {
    // The context that owned the GL objects is gone: forget the names, delete nothing.
    _program = 0;
    _vertShader = 0;
    _fragShader = 0;
    for (GLint& location : _builtInUniforms) location = 0;
    clearUniformCache();
}

// Looks in the table built by link, so arrays are found without "[0]", and inactive or "BT_"
// uniforms give null.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    return glGetAttribLocation(_program, attributeName.c_str());
}

// Asks GL directly, so unlike getUniform it also finds "BT_" names such as BT_alpha_value. The
// result is -1 when the name is not active.
GLint GLProgram::queryUniformLocation(const char* name) const {
    if (!name) return -1;
    return glGetUniformLocation(_program, name);
}

// For attributes beyond the fixed seven, such as a_blendWeight. Call it after init, which creates
// a new program object, and before link; a fixed name bound here is bound again to its own
// location by link. Indices 0 to 6 are taken by the fixed names.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getBuiltinUniformLocation(int which) const {
    // An index out of range gives -1, the same as an unused built-in, and GL ignores uploads to
    // location -1.
    if (which < 0 || which >= UNIFORM_MAX) return -1;
    return _builtInUniforms[which];
}

std::string GLProgram::getVertexShaderLog() const {
    return glprogram_detail::shaderInfoLog(_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const {
    return glprogram_detail::shaderInfoLog(_fragShader);
}

std::string GLProgram::getProgramLog() const {
    return glprogram_detail::programInfoLog(_program);
}

std::string GLProgram::getDescription() const {
    char text[160];
    snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
             reinterpret_cast<std::size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
             static_cast<int>(_fragShader));
    return text;
}

}  // namespace bolt
