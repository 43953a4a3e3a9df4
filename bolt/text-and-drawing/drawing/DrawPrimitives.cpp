/*
 * Draws points, lines, polygons, circles and curves at once, from client-side arrays of 2D
 * positions. The draw functions put their vertices in a local array or vector, or take the
 * caller's, and hand them to drawWith. It checks the count, has prepare fetch and set up the
 * shared program, and lets drawArray issue the call and count it in the renderer's statistics. One
 * PrimitiveState keeps the program, its uniform locations, the colour and the point size between
 * calls, so a setting stays in force until somebody changes it.
 */
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"

#include <climits>
#include <new>
#include <vector>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/text-and-drawing/drawing/CurvePoints.h"

namespace bolt {
namespace DrawPrimitives {
namespace {

// The program pointer is a reference held from ensureProgram to releaseShader. It is set together
// with the initialized flag, so a failed fetch leaves both as they were.
struct PrimitiveState {
    GLProgram* program = nullptr;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    bool initialized = false;
    Color4F color{1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat pointSize = 1.0f;
};

// Segment counts arrive unsigned; the point lists cap them at kMaxCurveSegments anyway.
int segmentCount(unsigned int segments) {
    // Compared while still unsigned: a count such as 4000000000 would turn negative if it were
    // cast first and would pass under the cap.
    return segments > static_cast<unsigned int>(drawing_detail::kMaxCurveSegments)
               ? drawing_detail::kMaxCurveSegments
               : static_cast<int>(segments);
}

PrimitiveState& state() {
    static PrimitiveState s;
    return s;
}

// Steps 2 to 5 shared by every call: program and uniforms, the one position array, the draw and
// the statistics. False when there is no program to draw with.
bool prepare(const Color4F& color, bool points) {
    ensureProgram();
    PrimitiveState& s = state();
    // Still null when the cache had no program. The draw is skipped, and the next one asks the
    // cache again.
    if (!s.program) return false;
    // Only the position array is supplied, so the other attributes must be off, or GL would read
    // them through pointers left by an earlier draw.
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION);
    s.program->use();
    s.program->setUniformsForBuiltins();
    s.program->setUniformLocationF32(s.colorLocation, color.r, color.g, color.b, color.a);
    if (points) s.program->setUniformLocationF32(s.pointSizeLocation, s.pointSize);
    return true;
}

void drawArray(GLenum mode, const void* positions, GLsizei count) {
    if (count <= 0 || !positions) return;
    // Client-side arrays: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed pairs of floats, so Vec2 must hold nothing but x and y. GL
    // reads the memory during glDrawArrays, which is why callers may pass locals.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glDrawArrays(mode, 0, count);
    if (Director* director = Director::getInstance()) {
        if (Renderer* renderer = director->getRenderer()) renderer->addDrawStats(1, count);
    }
}

void drawWith(GLenum mode, const Color4F& color, const Vec2* positions, size_t count, bool points = false) {
    // GLsizei is signed, so a count above INT_MAX cannot be passed on. Curves that came out empty
    // also stop here, before the program is touched.
    if (count == 0 || count > static_cast<size_t>(INT_MAX)) return;
    if (!prepare(color, points)) return;
    drawArray(mode, positions, static_cast<GLsizei>(count));
}

}  // namespace

void ensureProgram() {
    PrimitiveState& s = state();
    if (s.initialized) return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!program) return;
    // This reference is balanced by the release in releaseShader.
    program->retain();
    s.program = program;
    s.colorLocation = program->queryUniformLocation("u_color");
    s.pointSizeLocation = program->queryUniformLocation("u_pointSize");
    s.initialized = true;
    // Registered at each successful fetch, so a program fetched again after a reset is covered
    // too.
    registerDirectorResetStep(DirectorResetSlot::PrimitiveShader, &releaseShader);
}

// Leaves the colour and the point size alone. A second call in a row finds a null program and
// releases nothing.
void releaseShader() {
    PrimitiveState& s = state();
    if (s.program) s.program->release();
    s.program = nullptr;
    s.colorLocation = -1;
    s.pointSizeLocation = -1;
    s.initialized = false;
}

void drawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    state().color = Color4F(r, g, b, a);
}

void drawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(GLfloat pointSize) {
    // Scaled once, here: a size of 4 at a factor of 2 is stored as 8, and a later change of the
    // factor does not alter it.
    state().pointSize = pointSize * usableContentScaleFactor();
}

Color4F getDrawColor() {
    return state().color;
}

GLfloat getPointSize() {
    return state().pointSize;
}

void drawPoint(const Vec2& point) {
    drawWith(GL_POINTS, state().color, &point, 1, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    if (!points) return;
    drawWith(GL_POINTS, state().color, points, numberOfPoints, true);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    const Vec2 vertices[2] = {origin, destination};
    drawWith(GL_LINES, state().color, vertices, 2);
}

void drawRect(const Vec2& origin, const Vec2& destination) {
    // Walks round the corners: for (0,0) and (10,5) the lines end at (10,0), (10,5), (0,5) and
    // (0,0).
    drawLine(origin, Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), destination);
    drawLine(destination, Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), origin);
}

void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon) {
    if (!vertices) return;
    // The loop mode adds the edge from the last vertex back to the first, so the caller does not
    // repeat a vertex: three points give three edges closed and two open.
    drawWith(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, state().color, vertices, numberOfPoints);
}

void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color) {
    if (!vertices) return;
    // All triangles share vertices[0], so the outline is filled correctly when it is convex; a
    // concave one may be covered outside its edges.
    drawWith(GL_TRIANGLE_FAN, color, vertices, numberOfPoints);
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners must go round the rectangle: the fan makes triangles 0-1-2 and 0-2-3, and
    // swapping two neighbours would fold it into a bow tie.
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination,
                              Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY) {
    std::vector<Vec2> points =
        drawing_detail::circlePoints(center, radius, angle, segmentCount(segments), scaleX, scaleY);
    // Tested before the centre is added, or an empty circle would still send a single vertex.
    if (points.empty()) return;
    if (drawLineToCenter) points.push_back(center);
    drawWith(GL_LINE_STRIP, state().color, points.data(), points.size());
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY) {
    const std::vector<Vec2> points =
        drawing_detail::circlePoints(center, radius, angle, segmentCount(segments), scaleX, scaleY);
    // No centre vertex is needed: the first rim point serves as the hub, since a circle or a
    // scaled one is convex.
    drawWith(GL_TRIANGLE_FAN, state().color, points.data(), points.size());
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
    const std::vector<Vec2> points =
        drawing_detail::quadBezierPoints(origin, control, destination, segmentCount(segments));
    drawWith(GL_LINE_STRIP, state().color, points.data(), points.size());
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments) {
    const std::vector<Vec2> points =
        drawing_detail::cubicBezierPoints(origin, control1, control2, destination, segmentCount(segments));
    drawWith(GL_LINE_STRIP, state().color, points.data(), points.size());
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments) {
    const std::vector<Vec2> points =
        drawing_detail::cardinalSplinePoints(config, tension, segmentCount(segments));
    drawWith(GL_LINE_STRIP, state().color, points.data(), points.size());
}

void drawCatmullRom(PointArray* points, unsigned int segments) {
    // Catmull-Rom is the cardinal spline with a tension of 0.5.
    drawCardinalSpline(points, 0.5f, segments);
}

}  // namespace DrawPrimitives
}  // namespace bolt
