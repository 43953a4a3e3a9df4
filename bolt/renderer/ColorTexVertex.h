#pragma once

#include <cstdint>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

// A texture coordinate of a 2D vertex.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// The vertex of every 2D quad and of the renderer's vertex stores; its byte layout is also the GL
// vertex layout (position at 0, colour at 12, texture coordinate at 16, stride 24).
struct ColorTexVertex {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four vertices in the order top-left, bottom-left, top-right, bottom-right; drawn as the triangles
// (0, 1, 2) and (3, 2, 1). A default quad is all zeros.
struct ColorTexQuad {
    ColorTexVertex tl;
    ColorTexVertex bl;
    ColorTexVertex tr;
    ColorTexVertex br;
};

static_assert(sizeof(Tex2F) == 8, "texture coordinate must be two packed floats");
static_assert(sizeof(ColorTexVertex) == 24, "the GL vertex layout needs a 24-byte vertex");
static_assert(sizeof(ColorTexQuad) == 96, "a quad is four packed vertices");

}  // namespace bolt
