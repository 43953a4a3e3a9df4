#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class Texture2D;

// Turns points offset .. offset + count - 1 of a polyline into pairs of ribbon edge vertices
// (vertices[2i] and vertices[2i + 1]) stroke wide, then swaps pairs whose quad would be crossed.
// vertices holds two entries per point of the whole polyline.
void lineStripToTriangleStrip(const Vec2* points, Vec2* vertices, unsigned offset, unsigned count,
                              float stroke);

// Where the line C-D crosses the line A-B, as a fraction *s along A-B. False for a degenerate
// segment (A == B or C == D) or parallel lines.
bool segmentIntersectionParameter(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* s);

// A fading textured ribbon behind a moving point. The position set on the node is the ribbon's
// head (in the parent's coordinates); the node itself stays at the origin. Each frame a point is
// appended when the head has moved far enough, and every point fades out over the fade time.
class MotionStreak : public Node, public TextureProtocol {
public:
    static MotionStreak* create(float fadeTime, float minSegment, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fadeTime, float minSegment, float stroke, const Color3B& color,
                                Texture2D* texture);

    ~MotionStreak() override;

    bool initStreak(float fadeTime, float minSegment, float stroke, const Color3B& color, Texture2D* texture);

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The head of the ribbon.
    void setPosition(const Vec2& position) override;
    const Vec2& getPosition() const override { return _positionR; }
    void setPosition(float x, float y) override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void update(float delta) override;

    // Each point's alpha is its own fading life, so the node's opacity has no meaning here.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    // The colour of new points, and of every point in use (their alpha is kept).
    void tintWithColor(const Color3B& color);
    // Drops every point at once.
    void reset() { _nuPoints = 0; }

    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isFastMode() const { return _fastMode; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }

    // The state of the ribbon, for tools and tests.
    float getStroke() const { return _stroke; }
    float getFadeDelta() const { return _fadeDelta; }
    float getMinSegmentSquared() const { return _minSeg; }
    unsigned getMaxPoints() const { return _maxPoints; }
    unsigned getPointCount() const { return _nuPoints; }
    const Vec2* getPointPositions() const { return _pointVertexes.get(); }
    const float* getPointLife() const { return _pointState.get(); }
    const Vec2* getVertices() const { return _vertices.get(); }
    const Color4B* getVertexColors() const { return _colorPointer.get(); }
    const Tex2F* getTexCoords() const { return _texCoords.get(); }

protected:
    MotionStreak();

    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned _maxPoints = 0;
    unsigned _nuPoints = 0;
    unsigned _previousNuPoints = 0;
    std::unique_ptr<Vec2[]> _pointVertexes;
    std::unique_ptr<float[]> _pointState;
    std::unique_ptr<Vec2[]> _vertices;
    std::unique_ptr<Color4B[]> _colorPointer;
    std::unique_ptr<Tex2F[]> _texCoords;
    CustomCommand _customCommand;
};

}  // namespace bolt
