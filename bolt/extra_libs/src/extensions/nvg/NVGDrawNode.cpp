/*
 * Stores one shape at a time and turns it into NanoVG paths when the renderer runs the queued
 * command. The drawing calls only record a kind, points or rectangles, colours and flags; draw
 * queues a custom command, and renderShapes reads those members when it runs, so a change made in
 * between still shows. Positions stay in node space until then and are converted to world space,
 * with y flipped, at each render. The kinds share the same members, so whatever a call leaves
 * unset carries over into the next shape.
 */
#include "bolt/extra_libs/src/extensions/nvg/NVGDrawNode.h"

#include <cmath>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "sim/nanovg/NanoVG.h"

namespace bolt {
namespace extension {
namespace {

constexpr float kDrawNodePi = 3.14159265358979323846f;

NVGcolor toNVG(const Color4F& c) { return NVGcolor{c.r, c.g, c.b, c.a}; }

}  // namespace

NVGDrawNode* NVGDrawNode::create() {
    auto* node = new (std::nothrow) NVGDrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached with null after a failed allocation, which delete accepts, or with a node whose init
    // failed and which the autorelease pool does not hold yet.
    delete node;
    return nullptr;
}

// Copied before the old list goes: the caller may hand in the node's own points.
void NVGDrawNode::replacePoints(const Vec2* points, size_t count) {
    std::vector<Vec2> copy;
    // A null pointer or a count of 0 leaves the copy empty, so the swap then clears the list.
    if (points && count > 0) copy.assign(points, points + count);
    _points.swap(copy);
}

void NVGDrawNode::drawPoint(const Vec2& position, const Color4F& color) {
    _kind = KIND_POINTS;
    replacePoints(&position, 1);
    _radius = 1.0f;
    _lineColor = color;
    // A negative alpha marks the fill as absent: renderShapes then skips filling even if _fill is
    // still true from an earlier solid shape.
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawPoints(const Vec2* points, unsigned int count, const Color4F& color) {
    _kind = KIND_POINTS;
    replacePoints(points, count);
    _radius = 1.0f;
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    _kind = KIND_POLYLINE;
    const Vec2 ends[2] = {origin, destination};
    replacePoints(ends, 2);
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawRect(const Vec2& p1, const Vec2&, const Vec2& p3, const Vec2&, const Color4F& color) {
    drawRect(p1, p3, color);
}

void NVGDrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    _kind = KIND_RECTANGLES;
    _points.clear();
    // The size is the signed difference of the corners: (10, 20) to (40, 60) gives 30 by 40, and a
    // destination left of or below the origin gives a negative width or height.
    _rects.assign(1, Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y));
    _lineColor = color;
}

void NVGDrawNode::drawRect(const Rect& rect, const Color4F& color) {
    _kind = KIND_RECTANGLES;
    _rects.assign(1, rect);
    // The fill colour is not reset here, unlike in the line and circle calls, so a fill chosen
    // beforehand is drawn inside this rectangle.
    _lineColor = color;
}

void NVGDrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    _kind = KIND_RECTANGLES;
    _points.clear();
    _rects.assign(1, Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y));
    // The line colour is not touched, so renderShapes also strokes the outline in whatever line
    // colour is current.
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawPolygon(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color) {
    _kind = KIND_POLYLINE;
    replacePoints(points, count);
    _radius = 1.0f;
    _lineColor = color;
    _closed = closePolygon;
}

void NVGDrawNode::drawSolidPolygon(const Vec2* points, int count, const Color4F& color) {
    _kind = KIND_POLYLINE;
    // A negative count would turn into a huge size_t in the cast; it becomes 0 and empties the
    // list instead.
    replacePoints(points, count > 0 ? static_cast<size_t>(count) : 0);
    _fillColor = color;
    _fill = true;
    _closed = true;
}

void NVGDrawNode::drawCircle(const Vec2& center, float radius, const Color4F& color) {
    _kind = KIND_CIRCLES;
    replacePoints(&center, 1);
    _radius = radius;
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawCircle(const Vec2& center, float radius, float, unsigned int, bool, float, float,
                             const Color4F& color) {
    drawCircle(center, radius, color);
}

void NVGDrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    drawCircle(position, radius, color);
    // Has to follow drawCircle, which sets the fill alpha to -1 and would otherwise cancel the
    // fill.
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawSolidCircle(const Vec2& center, float radius, const Color4F& color) {
    drawDot(center, radius, color);
}

void NVGDrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                 const Color4F& color) {
    // Both curve calls share this kind; renderShapes tells them apart by the number of points,
    // three for a quadratic curve and four for a cubic one.
    _kind = KIND_BEZIER;
    const Vec2 points[3] = {origin, control, destination};
    replacePoints(points, 3);
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                  const Vec2& destination, const Color4F& color) {
    _kind = KIND_BEZIER;
    const Vec2 points[4] = {origin, control1, control2, destination};
    replacePoints(points, 4);
    _lineColor = color;
    _fillColor.a = -1.0f;
}

void NVGDrawNode::drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                          const Color4F& color) {
    _kind = KIND_ARC;
    replacePoints(&center, 1);
    _radius = radius;
    _lineColor = color;
    // NanoVG takes radians, so 90 degrees is stored as about 1.571. Only the centre goes through
    // the node's transform: rotating the node does not turn these angles, and 90 degrees points
    // down the screen because y grows downwards there.
    _startAngle = startAngle * kDrawNodePi / 180.0f;
    _endAngle = endAngle * kDrawNodePi / 180.0f;
    // The two values equal NanoVG's NVG_CCW (1) and NVG_CW (2), which lets renderShapes cast the
    // member straight to a winding.
    _arcDirection = direction == 2 ? 2.0f : 1.0f;
}

void NVGDrawNode::setOpacityf(float opacity) {
    _lineColor.a = opacity;
    // This also overwrites the -1 that marks an absent fill: if _fill is still true, a shape
    // without a fill gets one in the last stored fill colour.
    _fillColor.a = opacity;
}

// The kind stays, so the new points are drawn as the shape chosen last; after clear they do not
// show until a drawing call sets a kind.
void NVGDrawNode::setPoints(const Vec2* points, unsigned int count) { replacePoints(points, count); }

void NVGDrawNode::clear() {
    _points.clear();
    _rects.clear();
    _kind = KIND_NONE;
    _fillColor.a = -1.0f;
    _lineColor = Color4F(0.0f, 0.0f, 0.0f, 255.0f);
}

void NVGDrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    _command.init(getGlobalZOrder());
    // The lambda keeps a plain pointer to the node and the queue a pointer to its member command,
    // so the node must outlive the renderer's pass over the queue.
    _command.func = [this, transform, flags] { renderShapes(transform, flags); };
    renderer->queueCommand(&_command);
}

// Both parameters are ignored: positions come from convertToWorldSpace at the moment the command
// runs.
void NVGDrawNode::renderShapes(const Mat4&, uint32_t) {
    const Size visible = Director::getInstance()->getVisibleSize();
    NVGcontext* vg = sharedContext();
    if (!vg) return;
    const float height = visible.height;
    // Whole points, as the frame's size.
    nvgBeginFrame(vg, std::trunc(visible.width), std::trunc(height), 1.0f);
    nvgBeginPath(vg);
    // World space with y turned downwards from the top of the visible area.
    const auto mapped = [this, height](const Vec2& p) {
        // With a visible height of 320, a world y of 100 becomes 220.
        const Vec2 w = convertToWorldSpace(p);
        return Vec2(w.x, height - w.y);
    };

    switch (_kind) {
        case KIND_POINTS:
            for (const Vec2& p : _points) {
                const Vec2 m = mapped(p);
                // Points have a fixed radius of 1; _radius has no effect on them.
                nvgCircle(vg, m.x, m.y, 1.0f);
            }
            break;
        case KIND_POLYLINE:
            if (_points.size() >= 2) {
                const Vec2 first = mapped(_points[0]);
                nvgMoveTo(vg, first.x, first.y);
                for (size_t i = 1; i < _points.size(); ++i) {
                    const Vec2 m = mapped(_points[i]);
                    nvgLineTo(vg, m.x, m.y);
                }
                if (_closed) nvgClosePath(vg);
            }
            break;
        case KIND_RECTANGLES:
            for (const Rect& r : _rects) {
                const Vec2 w = convertToWorldSpace(r.origin);
                // The rectangle's origin is its lower left corner while NanoVG wants the upper
                // left, so the height is subtracted as well: visible height 320, world y 100 and
                // height 40 put the top at 180. Only the origin is transformed, so the rectangle
                // stays parallel to the screen axes when the node is rotated.
                nvgRect(vg, w.x, height - w.y - r.size.height, r.size.width, r.size.height);
            }
            break;
        case KIND_CIRCLES:
            for (const Vec2& p : _points) {
                const Vec2 m = mapped(p);
                nvgCircle(vg, m.x, m.y, _radius);
            }
            break;
        case KIND_BEZIER:
            // Any count other than three or four adds nothing to the path, for instance after
            // addPoint has lengthened the list.
            if (_points.size() == 3) {
                const Vec2 p0 = mapped(_points[0]), p1 = mapped(_points[1]), p2 = mapped(_points[2]);
                nvgMoveTo(vg, p0.x, p0.y);
                nvgQuadTo(vg, p1.x, p1.y, p2.x, p2.y);
            } else if (_points.size() == 4) {
                const Vec2 p0 = mapped(_points[0]), p1 = mapped(_points[1]), p2 = mapped(_points[2]),
                           p3 = mapped(_points[3]);
                nvgMoveTo(vg, p0.x, p0.y);
                nvgBezierTo(vg, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
            }
            break;
        case KIND_ARC:
            if (!_points.empty()) {
                const Vec2 c = mapped(_points[0]);
                nvgArc(vg, c.x, c.y, _radius, _startAngle, _endAngle, static_cast<int>(_arcDirection));
            }
            break;
        default:
            break;
    }

    // Filling needs both the flag and a non-negative alpha. It comes before the stroke so that the
    // outline lies on top.
    if (_fill && _fillColor.a >= 0.0f) {
        nvgFillColor(vg, toNVG(_fillColor));
        nvgFill(vg);
    }
    const bool widthSet = _lineWidth > 0.0f;
    if (widthSet) nvgStrokeWidth(vg, _lineWidth);
    if (_lineColor.a >= 0.0f) {
        nvgStrokeColor(vg, toNVG(_lineColor));
        nvgStroke(vg);
    } else if (widthSet) {
        // A negative line alpha means no line colour: with a width set, the stroke uses the colour
        // NanoVG starts a frame with, and without one there is no stroke.
        nvgStroke(vg);
    }
    // NanoVG collects fills and strokes and issues its GL calls here, so the cache resets have to
    // come after this call.
    nvgEndFrame(vg);

    // The frame drew with GL behind the state cache's back.
    glstate::bindTexture(0);
    glstate::setVertexAttribMask(0);
    glstate::useProgramCached(0);
}

}  // namespace extension
}  // namespace bolt
