#pragma once

#include <cstdint>
#include <vector>

#include "bolt/extra_libs/src/extensions/nvg/NVGNode.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/commands/CustomCommand.h"

namespace bolt {
namespace extension {

// A node that shows one anti-aliased vector shape at a time, drawn every frame in a vector-path
// frame of its own. Every drawing call replaces the shape; the colours and flags it does not set
// stay from earlier calls. Points follow the node's world transform; radii, rectangle sizes and
// line widths are in unscaled points. Main thread only.
class NVGDrawNode : public NVGNode {
public:
    enum ShapeKind : int32_t {
        KIND_NONE = 0,
        KIND_POINTS = 1,
        KIND_POLYLINE = 2,
        KIND_RECTANGLES = 3,
        KIND_CIRCLES = 4,
        KIND_BEZIER = 5,
        KIND_ARC = 6,
    };

    // Autoreleased; null when it cannot be made.
    static NVGDrawNode* create();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void drawPoint(const Vec2& position, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int count, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // p2 and p4 are not used: the rectangle runs from p1 to p3.
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Keeps the points as they are.
    void drawRect(const Rect& rect, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPolygon(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color);
    void drawSolidPolygon(const Vec2* points, int count, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, const Color4F& color);
    // angle, segments, drawLineToCenter and the scales are not used.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         const Color4F& color);
    // Angles in degrees; direction 2 is clockwise on screen, anything else counter-clockwise.
    void drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                 const Color4F& color);

    // The node's own colour setters stay reachable beside this one.
    using NVGNode::setColor;
    void setColor(const Color4F& color) { _lineColor = color; }
    void setLineColor(const Color4F& color) { _lineColor = color; }
    void setFillColor(const Color4F& color) { _fillColor = color; }
    void setFill(bool fill) { _fill = fill; }
    // 0 or less leaves the width to the frame's default.
    void setLineWidth(float width) { _lineWidth = width; }
    void setRadius(float radius) { _radius = radius; }
    // Sets the alpha of both colours.
    void setOpacityf(float opacity);
    void addPoint(const Vec2& point) { _points.push_back(point); }
    void setPoints(const Vec2* points, unsigned int count);
    // Nothing drawn, default line colour and no fill colour; fill, closed, radius, angles and line
    // width stay.
    void clear();

    // What the node holds.
    int32_t getShapeKind() const { return _kind; }
    const std::vector<Vec2>& getPoints() const { return _points; }
    const std::vector<Rect>& getRects() const { return _rects; }
    const Color4F& getLineColor() const { return _lineColor; }
    const Color4F& getFillColor() const { return _fillColor; }
    float getRadius() const { return _radius; }
    float getStartAngle() const { return _startAngle; }
    float getEndAngle() const { return _endAngle; }
    float getArcDirection() const { return _arcDirection; }
    float getLineWidth() const { return _lineWidth; }
    bool isFill() const { return _fill; }
    bool isClosed() const { return _closed; }

protected:
    // Runs in the render command: the shape in a vector-path frame of the visible size.
    void renderShapes(const Mat4& transform, uint32_t flags);

private:
    void replacePoints(const Vec2* points, size_t count);

    CustomCommand _command;
    int32_t _kind = KIND_NONE;
    std::vector<Vec2> _points;
    // The alpha of 255 is the engine's long-standing default; the frame clamps it to opaque.
    Color4F _lineColor{0.0f, 0.0f, 0.0f, 255.0f};
    Color4F _fillColor{0.0f, 0.0f, 0.0f, -1.0f};
    float _radius = 0.0f;
    float _startAngle = 0.0f;
    float _endAngle = 0.0f;
    float _arcDirection = 1.0f;
    float _lineWidth = 0.0f;
    std::vector<Rect> _rects;
    bool _fill = false;
    bool _closed = false;
};

}  // namespace extension
}  // namespace bolt
