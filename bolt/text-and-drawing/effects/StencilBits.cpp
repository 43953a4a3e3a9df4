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

bool StencilBits::hasBitFor(int layer) {
    return layer >= 0 && layer < getBitCount() && layer < 32;
}

}  // namespace bolt
