/*
 * Copies a rectangle of a Cairo image into a texture and blends it over the current GL viewport as
 * one quad. init builds the program and texture once and must succeed first, since draw returns at
 * once without a program; both need the same GL context to be current. draw reorders the pixels on
 * the CPU, then holds a SavedGLState while it changes GL, so the caller's state returns when the
 * function ends. Any further GL state that draw comes to change must be added to SavedGLState too.
 */
#include "sim/nanovg/FrameCompositor.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "sim/GLSurface.h"

namespace sim {
namespace nanovg_detail {
namespace {

// SavedGLState saves attributes 0 and 1 by number, so changing these locations means changing its
// loops as well.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kTexCoordLocation = 1;

// Positions arrive already in clip space, so no matrix is needed.
const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// The texel passes through with its colour still premultiplied, which the blend function in draw
// relies on.
const char* const kFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D u_image;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_image, v_texCoord);\n"
    "}\n";

// Returns 0 on failure, with the failed shader already deleted, so the caller has only non-zero
// results to release.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A function returning a function pointer. Null, as when no surface is current, makes SavedGLState
// leave vertex array objects alone.
void (*vertexArrayBinder())(unsigned) {
    GLSurface* surface = GLSurface::current();
    return surface ? surface->extensions().bindVertexArray : nullptr;
}

// What draw changes, put back as it was: the engine caches much of it and would otherwise draw
// with our attribute arrays or blend state.
class SavedGLState {
public:
    SavedGLState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &_program);
        // The active unit is read before switching to unit 0, because the texture binding query
        // answers for the active unit. draw then works on unit 0.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &_activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &_unpackAlignment);
        glGetIntegerv(GL_BLEND_SRC_RGB, &_blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &_blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &_blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &_blend[3]);
        for (int i = 0; i < 4; ++i) _enabled[i] = glIsEnabled(kSwitches[i]);
        _bindVertexArray = vertexArrayBinder();
        if (_bindVertexArray) glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &_vertexArray);
        // From here the default vertex array is bound, so the attribute queries below read its
        // state, and draw changes that rather than the caller's object.
        if (_bindVertexArray) _bindVertexArray(0);
        for (GLuint i = 0; i < 2; ++i) {
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &_attribEnabled[i]);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &_attribBuffer[i]);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &_attribSize[i]);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &_attribType[i]);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &_attribNormalized[i]);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &_attribStride[i]);
            glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &_attribPointer[i]);
        }
    }

    ~SavedGLState() {
        for (GLuint i = 0; i < 2; ++i) {
            // glVertexAttribPointer records whichever buffer is bound at the call, so each
            // attribute's own buffer goes in first. The caller's array buffer binding can only be
            // restored after the loop.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_attribBuffer[i]));
            glVertexAttribPointer(i, _attribSize[i], static_cast<GLenum>(_attribType[i]),
                                  _attribNormalized[i] ? GL_TRUE : GL_FALSE, _attribStride[i], _attribPointer[i]);
            if (_attribEnabled[i]) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
        // Comes after the attributes are restored; bound earlier, the caller's vertex array would
        // receive the default array's settings.
        if (_bindVertexArray) _bindVertexArray(static_cast<unsigned>(_vertexArray));
        for (int i = 0; i < 4; ++i) {
            if (_enabled[i]) {
                glEnable(kSwitches[i]);
            } else {
                glDisable(kSwitches[i]);
            }
        }
        glBlendFuncSeparate(static_cast<GLenum>(_blend[0]), static_cast<GLenum>(_blend[1]),
                            static_cast<GLenum>(_blend[2]), static_cast<GLenum>(_blend[3]));
        glPixelStorei(GL_UNPACK_ALIGNMENT, _unpackAlignment);
        // Unit 0 is still active here. With the next line first, a caller that had unit 2 active
        // would get unit 0's texture bound there.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_texture));
        glActiveTexture(static_cast<GLenum>(_activeTexture));
        glUseProgram(static_cast<GLuint>(_program));
    }

    SavedGLState(const SavedGLState&) = delete;
    SavedGLState& operator=(const SavedGLState&) = delete;

private:
    // _enabled uses the same indices, so the order here pairs each switch with its saved value.
    static constexpr GLenum kSwitches[4] = {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST};

    // The initial values are GL's own defaults, so a query that writes nothing still leaves
    // something valid to restore.
    GLint _program = 0;
    GLint _activeTexture = GL_TEXTURE0;
    GLint _texture = 0;
    GLint _arrayBuffer = 0;
    GLint _unpackAlignment = 4;
    GLint _blend[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLboolean _enabled[4] = {};
    void (*_bindVertexArray)(unsigned) = nullptr;
    GLint _vertexArray = 0;
    GLint _attribEnabled[2] = {};
    GLint _attribBuffer[2] = {};
    GLint _attribSize[2] = {4, 4};
    GLint _attribType[2] = {GL_FLOAT, GL_FLOAT};
    GLint _attribNormalized[2] = {};
    GLint _attribStride[2] = {};
    // A buffer offset when the attribute has a buffer, otherwise a client memory address; it is
    // handed back unchanged either way.
    void* _attribPointer[2] = {};
};

}  // namespace

bool FrameCompositor::init() {
    if (_program != 0) return true;
    // glGetString gives null when no context is current.
    if (glGetString(GL_VERSION) == nullptr) return false;
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = (vertex && fragment) ? glCreateProgram() : 0;
    if (program != 0) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Attribute locations take effect at link time, so they must be bound before
        // glLinkProgram.
        glBindAttribLocation(program, kPositionLocation, "a_position");
        glBindAttribLocation(program, kTexCoordLocation, "a_texCoord");
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps its attached shaders until it is deleted itself, so these calls only
    // give up our handles. They also release the one shader that compiled when the other failed.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (program == 0) return false;
    // Set only after a successful link, so init can be tried again after a failure.
    _program = program;
    _samplerLocation = glGetUniformLocation(program, "u_image");
    glGenTextures(1, &_texture);
    return true;
}

void FrameCompositor::draw(const unsigned char* pixels, int stride, int imageWidth, int imageHeight, int x,
                           int y, int w, int h) {
    // Empty sizes are skipped, but the rectangle is not clipped: it must lie inside the image, or
    // the copy below reads outside pixels.
    if (_program == 0 || w <= 0 || h <= 0 || imageWidth <= 0 || imageHeight <= 0) return;
    // Cairo keeps each pixel as one native-endian word 0xAARRGGBB; GL takes bytes R, G, B, A.
    _upload.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint8_t* out = _upload.data();
    for (int row = 0; row < h; ++row) {
        // Source rows are stride bytes apart while output rows are packed. With stride 400, x = 3
        // and y = 2, the first row starts at byte 2 * 400 + 3 * 4 = 812.
        const unsigned char* in = pixels + static_cast<size_t>(y + row) * static_cast<size_t>(stride) +
                                  static_cast<size_t>(x) * 4;
        for (int col = 0; col < w; ++col, in += 4, out += 4) {
            uint32_t word;
            // Loading a whole word keeps the shifts right on either byte order, and memcpy needs
            // no alignment. The word 0x80402010 becomes the bytes 40, 20, 10, 80 in hex.
            std::memcpy(&word, in, 4);
            out[0] = static_cast<uint8_t>(word >> 16);
            out[1] = static_cast<uint8_t>(word >> 8);
            out[2] = static_cast<uint8_t>(word);
            out[3] = static_cast<uint8_t>(word >> 24);
        }
    }

    // Must come before the first GL change and live to the end of the function, where its
    // destructor restores the state.
    SavedGLState saved;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    // Colours are already multiplied by alpha, so the source factor is one. Half-transparent white
    // is stored as 0.5 and gives 0.5 over black; multiplying by alpha again would give 0.25.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glBindTexture(GL_TEXTURE_2D, _texture);
    // The default minifying filter expects mipmaps, which this texture lacks. OpenGL ES 2 also
    // wants clamped edges for sizes that are not powers of two, and the rectangle can have any
    // size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are packed at w * 4 bytes. Were the caller's alignment 8, a 3-pixel row of 12 bytes
    // would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The storage is specified anew on each draw because the rectangle's size may differ from the
    // last one.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, _upload.data());

    glUseProgram(_program);
    if (_samplerLocation >= 0) glUniform1i(_samplerLocation, 0);

    // The image covers the viewport: its pixel (px, py) from the top left is at clip
    // (2 px / width - 1, 1 - 2 py / height).
    const float left = 2.0f * static_cast<float>(x) / static_cast<float>(imageWidth) - 1.0f;
    // For an image 200 wide, x = 50 and w = 100 give left = -0.5 and right = 0.5.
    const float right = 2.0f * static_cast<float>(x + w) / static_cast<float>(imageWidth) - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(imageHeight);
    const float bottom = 1.0f - 2.0f * static_cast<float>(y + h) / static_cast<float>(imageHeight);
    // Strip order: the two triangles share the edge from bottom left to top right.
    const GLfloat positions[8] = {left, top, left, bottom, right, top, right, bottom};
    // The first uploaded row is the rectangle's top and sits at v = 0, so the top corners take v =
    // 0 and no flip is needed.
    const GLfloat texCoords[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    // With a buffer bound, the array addresses below would be taken as offsets into it. Unbound,
    // GL reads the local arrays during glDrawArrays, while they are still in scope.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kPositionLocation);
    glEnableVertexAttribArray(kTexCoordLocation);
    glVertexAttribPointer(kPositionLocation, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kTexCoordLocation, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace nanovg_detail
}  // namespace sim
