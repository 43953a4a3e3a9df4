#pragma once

#include <cfloat>
#include <cmath>
#include <string>

namespace bolt {

struct Color4B;
struct Color4F;

// The shared empty string, for functions that return a reference to text they may not have.
extern const std::string EMPTY_STRING;

// An opaque colour in bytes.
struct Color3B {
    unsigned char r;
    unsigned char g;
    unsigned char b;

    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(unsigned char red, unsigned char green, unsigned char blue)
        : r(red), g(green), b(blue) {}
    // Drops the alpha.
    Color3B(const Color4B& color);

    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// A colour with alpha in bytes.
struct Color4B {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;

    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Opaque.
    constexpr Color4B(const Color3B& c) : r(c.r), g(c.g), b(c.b), a(255) {}
    // Each component times 255, truncated; components outside 0..1 are held to 0..255.
    Color4B(const Color4F& color);

    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// A colour with alpha in floats from 0 to 1.
struct Color4F {
    float r;
    float g;
    float b;
    float a;

    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Each component over 255, opaque.
    constexpr Color4F(const Color3B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(1.0f) {}
    // Each component over 255.
    constexpr Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Within FLT_EPSILON per component, like every value comparison of the engine.
    bool operator==(const Color4F& o) const {
        return std::fabs(r - o.r) < FLT_EPSILON && std::fabs(g - o.g) < FLT_EPSILON &&
               std::fabs(b - o.b) < FLT_EPSILON && std::fabs(a - o.a) < FLT_EPSILON;
    }
    bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

inline Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

}  // namespace bolt
