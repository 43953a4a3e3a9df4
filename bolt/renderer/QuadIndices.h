#pragma once

#include "bolt/renderer/GL.h"

namespace bolt {

// The quads 16-bit indices reach: 65536 vertices, four per quad.
constexpr int kMaxIndexedQuads = 16384;

// The indices of quads 0 to kMaxIndexedQuads - 1, six per quad (vertices 0, 1, 2 and 3, 2, 1 of
// each), made once and shared: the index buffer of every quad store is a prefix of it, so none
// keeps a copy of its own in memory after uploading it.
const GLushort* quadIndexPattern();

}  // namespace bolt
