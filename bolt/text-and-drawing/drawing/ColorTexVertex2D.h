#pragma once

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/ColorTexVertex.h"

namespace bolt {

// The vertex of 2D vector drawing (draw nodes, progress timers): its byte layout is the GL vertex
// layout, position at 0, colour at 8 (four bytes the GPU normalises), texture coordinate at 12,
// stride 20.
struct ColorTexVertex2D {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

static_assert(sizeof(Vec2) == 8, "a 2D position must be two packed floats");
static_assert(sizeof(ColorTexVertex2D) == 20, "the GL vertex layout needs a 20-byte vertex");

}  // namespace bolt
