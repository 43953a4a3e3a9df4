#pragma once

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class PointArray;

// Immediate drawing of points, lines, polygons, circles and curves with raw GL calls in the
// director's current model-view: each call is one draw call (drawRect four) made at once, so they
// belong inside a draw callback (a custom render command or a script draw handler) and keep
// nothing. For debug and occasional drawing; DrawNode batches bulk geometry. The program, the
// colour and the point size are shared by every caller; a caller that changes them sets what it
// needs before drawing. Main thread only, with the GL context current.
namespace DrawPrimitives {

// Fetches and retains the "ShaderPosition_uColor" program on first use; every drawing call runs it.
void ensureProgram();
// Releases the program; the next draw fetches it again. The director runs it when it is torn down.
void releaseShader();

void drawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
// Each byte over 255.
void drawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
// In points: the size drawn is this times the content scale factor, in pixels.
void setPointSize(GLfloat pointSize);
Color4F getDrawColor();
// In pixels (scaled already).
GLfloat getPointSize();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
// Four lines: four draw calls.
void drawRect(const Vec2& origin, const Vec2& destination);
void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon);
// A triangle fan in the given colour; the current colour is left as it is.
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
// The curves below are cut into at most drawing_detail::kMaxCurveSegments segments, whatever count
// is asked for.
//
// A line strip round the rim, and to the centre when asked. A segment count of 0 draws nothing.
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
// A fan over the rim points. A segment count of 0 draws nothing.
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
// Line strips of segments + 1 points ending on the destination.
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
// A line strip of segments + 1 points; nothing for a null or empty array or 0 segments.
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

}  // namespace DrawPrimitives
}  // namespace bolt
