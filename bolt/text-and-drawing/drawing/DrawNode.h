#pragma once

#include <cstdint>
#include <memory>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/text-and-drawing/drawing/ColorTexVertex2D.h"

namespace bolt {

class PointArray;

// A node that keeps vector shapes: each draw call appends vertices to one of three buffers
// (triangles, points, lines), and every frame the node draws what it holds with one render command
// per non-empty buffer, whatever the number of shapes. Shapes stay until clear. A buffer is
// uploaded whole, and only after it changed. Main thread only.
class DrawNode : public Node {
public:
    // The three vertex buffers, in the order their commands are queued.
    enum class Pass { TRIANGLES = 0, POINTS = 1, LINES = 2 };

    static constexpr int INITIAL_TRIANGLE_CAPACITY = 512;
    static constexpr int INITIAL_POINT_CAPACITY = 64;
    static constexpr int INITIAL_LINE_CAPACITY = 256;

    // Autoreleased; null when it cannot be made.
    static DrawNode* create();

    ~DrawNode() override;
    bool init() override;

    // Forgets every shape; the buffers keep their capacity.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // For the triangle pass only: points and lines keep the blend state they find.
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    // Triangle shapes, drawn with the node's program. The disc and the round ends are cut out by
    // the program from the texture coordinates.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A segment `radius` thick on each side, with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A fan fill with a border straddling the outline (borderWidth on each side, mitred corners),
    // drawn when both the width and the border colour's alpha are above 0.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* vertices, int count, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Line shapes, drawn as GL lines 2 pixels wide.
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* points, int count, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                    const Color4F& color);
    // The curves are cut into at most drawing_detail::kMaxCurveSegments segments, whatever count is
    // asked for.
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                         const Vec2& destination, int segments, const Color4F& color);
    void drawCardinalSpline(PointArray* config, float tension, int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, int segments, const Color4F& color);

    // Point shapes; the size is in pixels.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, int count, const Color4F& color);
    void drawPoints(const Vec2* positions, int count, float pointSize, const Color4F& color);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // The three passes, run by the renderer through the node's commands.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);

    // What a buffer holds, for tools and tests. The pass may come from a script as any number: one
    // that names no buffer reads as an empty one (0, null, false).
    int getVertexCount(Pass pass) const { return isPass(pass) ? buffer(pass).count : 0; }
    int getVertexCapacity(Pass pass) const { return isPass(pass) ? buffer(pass).capacity : 0; }
    const ColorTexVertex2D* getVertices(Pass pass) const {
        return isPass(pass) ? buffer(pass).vertices.get() : nullptr;
    }
    bool isDirty(Pass pass) const { return isPass(pass) && buffer(pass).dirty; }

protected:
    DrawNode();

private:
    struct Buffer {
        GLuint vao = 0;
        GLuint vbo = 0;
        int capacity = 0;
        int count = 0;
        std::unique_ptr<ColorTexVertex2D[]> vertices;
        bool dirty = false;
        CustomCommand command;
    };

    static constexpr int kPassCount = 3;
    static bool isPass(Pass pass) {
        const int index = static_cast<int>(pass);
        return index >= 0 && index < kPassCount;
    }
    // The node's own code passes named passes only.
    Buffer& buffer(Pass pass) { return _buffers[static_cast<int>(pass)]; }
    const Buffer& buffer(Pass pass) const { return _buffers[static_cast<int>(pass)]; }

    // Room for `more` vertices: the capacity grows by the larger of itself and `more`. False (and
    // nothing changes) when that much cannot be held.
    bool ensureCapacity(Buffer& target, int more);
    // Space for `more` vertices at the end of the buffer, counted in and marked dirty; null when
    // there is no room (the shape is dropped).
    ColorTexVertex2D* append(Pass pass, int more);
    void setUpGLObjects(Buffer& target);
    void setVertexPointers() const;
    void drawPass(Pass pass, GLenum mode);

    Buffer _buffers[kPassCount];
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _vaoInUse = false;
    // Where the length-cut programs read their texture coordinate: they name it differently from
    // the fixed attributes, so the linker places it.
    GLint _cutCoordLocation = GLProgram::VERTEX_ATTRIB_TEX_COORD;
};

}  // namespace bolt
