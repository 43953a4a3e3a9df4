/*
 * Small GL helpers shared by the renderer: draining and logging errors, finding the current
 * surface's extension functions, deciding on vertex-array objects and describing the common 2D
 * vertex to GL.
 */
#include "bolt/renderer/GL.h"

#include <cstddef>

#include "bolt/director/Configuration.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace gl {

// GL hands out one recorded error per glGetError call, so the loop asks until none is left.
bool checkErrors(const char* what, const char* file, int line) {
    bool any = false;
    // A lost context can report errors for ever; a bounded loop keeps this from spinning.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        printLog("OpenGL error 0x%04X in %s %s %d", static_cast<unsigned>(error), what, file, line);
        any = true;
    }
    return any;
}

// The answer belongs to the surface current at this moment; look it up again after a switch of
// surfaces.
const sim::GLExtensionFunctions* extensions() {
    sim::GLSurface* surface = sim::GLSurface::current();
    return surface ? &surface->extensions() : nullptr;
}

bool useVertexArrayObjects() {
    const sim::GLExtensionFunctions* ext = extensions();
    return Configuration::getInstance()->hasVertexArrayObjects() && ext && ext->hasVertexArrayObjects();
}

void setColorTexVertexLayout() {
    constexpr GLsizei stride = sizeof(ColorTexVertex);
    // The offsets count from the start of the bound array buffer. Colour bytes are normalised, so
    // 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ColorTexVertex, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ColorTexVertex, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(ColorTexVertex, texCoords)));
}

}  // namespace gl
}  // namespace bolt
