#pragma once

#include <cfloat>
#include <cmath>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// A 2D extent. Plain value, copied by value.
class Size {
public:
    float width;
    float height;

    static const Size ZERO;  // (0, 0)

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    constexpr Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    constexpr Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }

    // Each component differs by less than FLT_EPSILON.
    bool equalsWithin(const Size& s) const {
        return std::fabs(width - s.width) < FLT_EPSILON && std::fabs(height - s.height) < FLT_EPSILON;
    }
    bool operator==(const Size& s) const { return equalsWithin(s); }
    bool operator!=(const Size& s) const { return !equalsWithin(s); }
};

// An axis-aligned rectangle: origin is the corner of smallest x and y. Never normalised, so the
// operations assume a width and height that are not negative.
class Rect {
public:
    Vec2 origin;
    Size size;

    static const Rect ZERO;  // (0, 0, 0, 0)

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float width, float height) {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidY() const { return origin.y + size.height * 0.5f; }

    bool equalsWithin(const Rect& r) const {
        return origin.equalsWithin(r.origin) && size.equalsWithin(r.size);
    }
    bool operator==(const Rect& r) const { return equalsWithin(r); }
    bool operator!=(const Rect& r) const { return !equalsWithin(r); }

    // All four edges belong to the rectangle.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }

    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }

    // Grows this rectangle to the bounding box of itself and r.
    void expandToInclude(const Rect& r) {
        const float minX = r.getMinX() < getMinX() ? r.getMinX() : getMinX();
        const float minY = r.getMinY() < getMinY() ? r.getMinY() : getMinY();
        const float maxX = r.getMaxX() > getMaxX() ? r.getMaxX() : getMaxX();
        const float maxY = r.getMaxY() > getMaxY() ? r.getMaxY() : getMaxY();
        setRect(minX, minY, maxX - minX, maxY - minY);
    }
};

}  // namespace bolt
