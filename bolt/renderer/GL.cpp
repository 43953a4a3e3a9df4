#include "bolt/renderer/GL.h"

#include "bolt/foundation/Log.h"

namespace bolt {
namespace gl {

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

}  // namespace gl
}  // namespace bolt
