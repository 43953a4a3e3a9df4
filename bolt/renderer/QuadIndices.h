#pragma once

#include "bolt/renderer/GL.h"

namespace bolt {

// The quads 16-bit indices reach: 65536 vertices, four per quad.
constexpr int kMaxIndexedQuads = 16384;

// The indices of quads 0 to kMaxIndexedQuads - 1, six per quad (vertices 0, 1, 2 and 3, 2, 1 of
// each), made once and shared: the index buffer of every quad store is a prefix of it, so none
// keeps a copy of its own in memory after uploading it.
const GLushort* quadIndexPattern();

// An element array buffer holding the whole pattern, made on first use in the current GL surface's
// context and kept for the context's life: every quad store drawn in it binds this one instead of
// an index buffer of its own (12 bytes per quad of the driver's memory). Unbinds the vertex array
// and the element array buffer. 0 without a current surface or when GL makes no buffer.
GLuint sharedQuadIndexBuffer();

}  // namespace bolt
