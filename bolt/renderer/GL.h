#pragma once

// The one place the engine includes OpenGL ES 2.0 from.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace sim {
struct GLExtensionFunctions;
}

namespace bolt {
namespace gl {

// No uniform array holds more elements than this (GL's limits are far lower): a larger count for a
// uniform upload, which scripts hand in as any number, is clamped to it rather than allocated for.
constexpr GLsizei kMaxUniformElements = 1 << 16;

// Logs any pending GL errors with where they were noticed; answers whether there were any.
bool checkErrors(const char* what, const char* file, int line);

// The current context's extension entry points (vertex-array objects among them); null without a
// current context.
const sim::GLExtensionFunctions* extensions();
// Whether new GL objects use vertex-array objects: the configuration allows them and the current
// context has them.
bool useVertexArrayObjects();
// The 24-byte ColorTexVertex layout on the position, colour and texture-coordinate attributes,
// from the array buffer bound now.
void setColorTexVertexLayout();

}  // namespace gl
}  // namespace bolt

// Debug builds check for GL errors after each wrapped call; release builds pay nothing.
#ifndef NDEBUG
#define BOLT_GL_CHECK(call)                                 \
    do {                                                    \
        call;                                               \
        ::bolt::gl::checkErrors(#call, __FILE__, __LINE__); \
    } while (0)
#else
#define BOLT_GL_CHECK(call) call
#endif
