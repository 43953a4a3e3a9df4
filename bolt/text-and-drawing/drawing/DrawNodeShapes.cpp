/*
 * Turns each shape into coloured vertices for the triangle, line or point buffer of the node. A
 * shape works out its exact vertex count, takes that much space with one append, and fills it
 * completely; if append returns null, nothing of the shape is stored. Curves and circles first get
 * their points from drawing_detail and then pass through drawPoly or drawSolidPoly. The colour is
 * converted to bytes once per shape, and the texture coordinate carries either the distance used
 * for cutting round edges or the size of a point.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bolt/text-and-drawing/drawing/CurvePoints.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"

namespace bolt {
namespace draw_node_shapes_detail {

// Turns a vector a quarter turn counter-clockwise with its length unchanged: (1,0) becomes (0,1).
// Applied twice it gives the opposite vector.
Vec2 perp(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

// Fills, lines and other shapes without a cut edge leave the texture coordinate at its default.
ColorTexVertex2D vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord = Vec2()) {
    return ColorTexVertex2D{position, color, Tex2F(texCoord.x, texCoord.y)};
}

}  // namespace draw_node_shapes_detail

namespace dns = draw_node_shapes_detail;

// ---- triangles ----

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    // The dot is a square of side 2 * radius made of two triangles that share the diagonal a-d.
    // The texture coordinate runs from -1 to 1 across it, so its length is 1 exactly at the radius
    // and about 1.41 in the corners, which the program cuts away.
    ColorTexVertex2D* out = append(Pass::TRIANGLES, 6);
    if (!out) return;
    const Color4B c(color);
    const ColorTexVertex2D a = dns::vertex(Vec2(position.x - radius, position.y - radius), c, Vec2(-1, -1));
    const ColorTexVertex2D b = dns::vertex(Vec2(position.x - radius, position.y + radius), c, Vec2(-1, 1));
    const ColorTexVertex2D d = dns::vertex(Vec2(position.x + radius, position.y + radius), c, Vec2(1, 1));
    const ColorTexVertex2D e = dns::vertex(Vec2(position.x + radius, position.y - radius), c, Vec2(1, -1));
    const ColorTexVertex2D vertices[6] = {a, b, d, a, d, e};
    std::copy(vertices, vertices + 6, out);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    ColorTexVertex2D* out = append(Pass::TRIANGLES, 18);
    if (!out) return;
    const Color4B c(color);
    const Vec2& a = from;
    const Vec2& b = to;
    // n points sideways and t backwards, from b towards a. From (0,0) to (10,0) with radius 2, n
    // is (0,1) and t is (-1,0); the end at b then has corners p0 (12,-2) and p1 (12,2), and the
    // end at a has p6 (-2,-2) and p7 (-2,2).
    const Vec2 n = dns::perp(b - a).getNormalized();
    const Vec2 t = dns::perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 p0 = b - (nw + tw);
    const Vec2 p1 = b + (nw - tw);
    const Vec2 p2 = b - nw;
    const Vec2 p3 = b + nw;
    const Vec2 p4 = a - nw;
    const Vec2 p5 = a + nw;
    const Vec2 p6 = a - (nw - tw);
    const Vec2 p7 = a + (nw + tw);
    // Two triangles for the cap at b, two for the body and two for the cap at a. Each texture
    // coordinate is the vertex's offset from its nearer end divided by the radius: length 1 along
    // the straight sides, longer at the cap corners, which makes the ends round.
    const ColorTexVertex2D vertices[18] = {
        dns::vertex(p0, c, -(n + t)), dns::vertex(p1, c, n - t), dns::vertex(p2, c, -n),
        dns::vertex(p3, c, n),        dns::vertex(p1, c, n - t), dns::vertex(p2, c, -n),
        dns::vertex(p3, c, n),        dns::vertex(p4, c, -n),    dns::vertex(p2, c, -n),
        dns::vertex(p3, c, n),        dns::vertex(p4, c, -n),    dns::vertex(p5, c, n),
        dns::vertex(p6, c, t - n),    dns::vertex(p4, c, -n),    dns::vertex(p5, c, n),
        dns::vertex(p6, c, t - n),    dns::vertex(p7, c, n + t), dns::vertex(p5, c, n),
    };
    std::copy(vertices, vertices + 18, out);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count <= 0) return;
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // The two loops below must write exactly this many vertices. Four points with a border need 2
    // + 8 triangles, so 30 vertices; without a border they need 6. Two points have no fill but can
    // still have a border, of 12 vertices. The sums use long long because a large count would
    // overflow an int.
    const long long fillTriangles = count >= 3 ? count - 2 : 0;
    const long long borderTriangles = outline ? 2LL * count : 0;
    const long long budget = 3 * (fillTriangles + borderTriangles);
    if (budget == 0 || budget > INT_MAX) return;
    ColorTexVertex2D* out = append(Pass::TRIANGLES, static_cast<int>(budget));
    if (!out) return;

    const Color4B fill(fillColor);
    // A fan from the first vertex covers the outline properly only if every part of it can be seen
    // from there, as in a convex polygon.
    for (int i = 0; i + 2 < count; ++i) {
        *out++ = dns::vertex(verts[0], fill);
        *out++ = dns::vertex(verts[i + 1], fill);
        *out++ = dns::vertex(verts[i + 2], fill);
    }
    if (!outline) return;

    struct Corner {
        Vec2 offset;
        Vec2 normal;  // of the edge leaving this vertex
    };
    // All corners are worked out before any border is written, because each edge needs the offset
    // at its far end too.
    std::vector<Corner> corners(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Adding count keeps the index at 0 or above for i = 0, where a plain remainder of -1
        // would be negative.
        const Vec2& v0 = verts[(i - 1 + count) % count];
        const Vec2& v1 = verts[i];
        const Vec2& v2 = verts[(i + 1) % count];
        const Vec2 nIn = dns::perp(v1 - v0).getNormalized();
        const Vec2 nOut = dns::perp(v2 - v1).getNormalized();
        // Dividing the sum of the two normals by this makes the offset reach a distance of 1 along
        // both of them, so the border keeps its width around the corner. For normals (0,1) and
        // (-1,0), turn is 1 and the offset (-1,1); on a straight run turn is 2 and the offset is
        // the normal itself.
        const double turn = static_cast<double>(nIn.dot(nOut)) + 1.0;
        // An edge that turns straight back has no mitre; the border then stands square on the
        // outgoing edge instead of flying off to infinity.
        const Vec2 offset = std::fabs(turn) < 1e-6 ? nOut : (nIn + nOut) * static_cast<float>(1.0 / turn);
        corners[static_cast<size_t>(i)] = Corner{offset, nOut};
    }
    const Color4B border(borderColor);
    // One quad per edge, two triangles each, with j wrapping to 0 on the last edge. Neighbouring
    // quads use the same corner points, so the border has no gaps.
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Vec2& n = corners[static_cast<size_t>(i)].normal;
        const Vec2& oi = corners[static_cast<size_t>(i)].offset;
        const Vec2& oj = corners[static_cast<size_t>(j)].offset;
        // Which side is really the inside depends on the winding. In a counter-clockwise square
        // with y up, corner (10,0) and width 1 give (11,-1) here, outside the shape, and (9,1) as
        // the outer point. The border covers both sides either way.
        const Vec2 innerI = verts[i] - oi * borderWidth;
        const Vec2 innerJ = verts[j] - oj * borderWidth;
        const Vec2 outerI = verts[i] + oi * borderWidth;
        const Vec2 outerJ = verts[j] + oj * borderWidth;
        *out++ = dns::vertex(innerI, border, -n);
        *out++ = dns::vertex(innerJ, border, -n);
        *out++ = dns::vertex(outerJ, border, n);
        *out++ = dns::vertex(innerI, border, -n);
        *out++ = dns::vertex(outerI, border, n);
        *out++ = dns::vertex(outerJ, border, n);
    }
}

void DrawNode::drawSolidPoly(const Vec2* vertices, int count, const Color4F& color) {
    // Zero width and zero alpha switch the border off, so fewer than three points leave an empty
    // budget and draw nothing.
    drawPolygon(vertices, count, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners go around the edge, as the fan needs: (0,0) and (4,2) give (0,0), (4,0), (4,2),
    // (0,2).
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination,
                              Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int segments, float scaleX,
                               float scaleY, const Color4F& color) {
    std::vector<Vec2> points = drawing_detail::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points.empty()) return;
    points.pop_back();  // the rim's closing point repeats the first
    // With 1 or 2 segments too few points are left for a triangle, and nothing is drawn.
    drawSolidPoly(points.data(), static_cast<int>(points.size()), color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    ColorTexVertex2D* out = append(Pass::TRIANGLES, 3);
    if (!out) return;
    const Color4B c(color);
    out[0] = dns::vertex(p1, c);
    out[1] = dns::vertex(p2, c);
    out[2] = dns::vertex(p3, c);
}

// ---- lines ----

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    ColorTexVertex2D* out = append(Pass::LINES, 2);
    if (!out) return;
    const Color4B c(color);
    out[0] = dns::vertex(origin, c);
    out[1] = dns::vertex(destination, c);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
    // The points are joined in the order given, so they must follow the outline; otherwise the
    // sides cross.
    const Vec2 corners[4] = {p1, p2, p3, p4};
    drawPoly(corners, 4, true, color);
}

void DrawNode::drawPoly(const Vec2* points, int count, bool closePolygon, const Color4F& color) {
    if (!points || count <= 0) return;
    // GL_LINES takes separate pairs, so a point shared by two lines is stored twice. Four points
    // make 4 lines and 8 vertices when closed, 3 lines and 6 vertices when open. A single point
    // makes no line unless closed.
    const long long lines = closePolygon ? count : count - 1;
    if (lines <= 0 || 2 * lines > INT_MAX) return;
    ColorTexVertex2D* out = append(Pass::LINES, static_cast<int>(2 * lines));
    if (!out) return;
    const Color4B c(color);
    for (int i = 0; i < lines; ++i) {
        *out++ = dns::vertex(points[i], c);
        *out++ = dns::vertex(points[(i + 1) % count], c);
    }
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    std::vector<Vec2> points = drawing_detail::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (points.empty()) return;
    // The rim already ends where it began, so the centre adds a line in from that point and,
    // through the closing, one back out over it. With 4 segments that makes 6 lines: 4 sides and
    // the radius twice.
    if (drawLineToCenter) points.push_back(center);
    drawPoly(points.data(), static_cast<int>(points.size()), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                          const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, int segments,
                              const Color4F& color) {
    const std::vector<Vec2> points = drawing_detail::quadBezierPoints(origin, control, destination, segments);
    // The curve stays open, so n segments give n lines. An empty list, or the single point that 0
    // segments produce, is dropped by drawPoly.
    drawPoly(points.data(), static_cast<int>(points.size()), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, int segments, const Color4F& color) {
    const std::vector<Vec2> points =
        drawing_detail::cubicBezierPoints(origin, control1, control2, destination, segments);
    drawPoly(points.data(), static_cast<int>(points.size()), false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, int segments, const Color4F& color) {
    // A null or empty array comes back as an empty list, which drawPoly ignores.
    const std::vector<Vec2> points = drawing_detail::cardinalSplinePoints(config, tension, segments);
    drawPoly(points.data(), static_cast<int>(points.size()), false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, int segments, const Color4F& color) {
    // A Catmull-Rom curve is the cardinal spline with tension 0.5.
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---- points ----

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    // The point size travels in the first texture coordinate, so points of different sizes share
    // one buffer and one draw call.
    ColorTexVertex2D* out = append(Pass::POINTS, 1);
    if (!out) return;
    *out = dns::vertex(position, Color4B(color), Vec2(pointSize, 0.0f));
}

void DrawNode::drawPoints(const Vec2* positions, int count, const Color4F& color) {
    drawPoints(positions, count, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, int count, float pointSize, const Color4F& color) {
    if (!positions || count <= 0) return;
    // Space for all points is taken at once, so either every point is stored or none is.
    ColorTexVertex2D* out = append(Pass::POINTS, count);
    if (!out) return;
    const Color4B c(color);
    for (int i = 0; i < count; ++i) out[i] = dns::vertex(positions[i], c, Vec2(pointSize, 0.0f));
}

}  // namespace bolt
