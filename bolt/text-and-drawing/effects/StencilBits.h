#pragma once

#include "bolt/renderer/GL.h"

namespace bolt {

// The stencil state a clip finds when it begins, put back when it ends, so clips nest.
struct SavedStencilState {
    bool testEnabled = false;
    GLuint writeMask = ~0u;
    GLenum func = GL_ALWAYS;
    GLint ref = 0;
    GLuint valueMask = ~0u;
    GLenum fail = GL_KEEP;
    GLenum passDepthFail = GL_KEEP;
    GLenum passDepthPass = GL_KEEP;

    // Reads the current state from GL.
    void save();
    // Puts back the saved test (function, reference and mask) only.
    void restoreTest() const { glStencilFunc(func, ref, valueMask); }
    // Puts back everything, the stencil test's switch included.
    void restore() const;
};

// The stencil-buffer bits handed out to everything that clips through the stencil (clipping
// nodes now, clipping layouts later). One counter for all of them, so a clip drawn inside another
// always takes the next bit and never rewrites the bit its enclosing clip tests against.
// Layers are taken and given back at draw time, in render-queue order; main thread only.
class StencilBits {
public:
    // Takes the next layer (0 for the outermost clip) and returns it.
    static int acquireLayer();
    // Gives back the layer taken last.
    static void releaseLayer();
    // The layer of the innermost clip being drawn; -1 while none is.
    static int currentLayer();

    // GL_STENCIL_BITS of the current surface, read at the first call and kept.
    static int getBitCount();
    // Whether the layer has a bit of its own in the stencil buffer.
    static bool hasBitFor(int layer);

    // The bit of a layer, and that bit with every bit below it (the enclosing clips' bits).
    static unsigned int layerBit(int layer) { return 1u << (static_cast<unsigned int>(layer) % 32u); }
    static unsigned int layerMask(int layer) { return layerBit(layer) | (layerBit(layer) - 1u); }
};

}  // namespace bolt
