/*
 * Hands out stencil layers to nested clips from one shared counter and saves or restores the GL
 * stencil state around them. Acquires and releases must pair up, innermost first, because a
 * release only steps the counter down.
 */
#include "bolt/text-and-drawing/effects/StencilBits.h"

#include "bolt/renderer/GL.h"

namespace bolt {
namespace {

int g_layer = -1;
int g_bitCount = -1;

}  // namespace

int StencilBits::acquireLayer() {
    return ++g_layer;
}

void StencilBits::releaseLayer() {
    // The guard holds the counter at -1, so one release too many still lets the next clip start at
    // layer 0.
    if (g_layer >= 0) --g_layer;
}

int StencilBits::currentLayer() {
    return g_layer;
}

int StencilBits::getBitCount() {
    if (g_bitCount < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        g_bitCount = bits;
    }
    return g_bitCount;
}

// With 8 stencil bits, layers 0 to 7 pass. The cap at 32 matters because layerBit wraps: layer 32
// would get the bit of layer 0.
bool StencilBits::hasBitFor(int layer) {
    return layer >= 0 && layer < getBitCount() && layer < 32;
}

void SavedStencilState::save() {
    testEnabled = glIsEnabled(GL_STENCIL_TEST) != GL_FALSE;
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    writeMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    func = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    valueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    fail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    passDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    passDepthPass = static_cast<GLenum>(value);
}

void SavedStencilState::restore() const {
    glStencilFunc(func, ref, valueMask);
    glStencilOp(fail, passDepthFail, passDepthPass);
    glStencilMask(writeMask);
    if (testEnabled) {
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

}  // namespace bolt
