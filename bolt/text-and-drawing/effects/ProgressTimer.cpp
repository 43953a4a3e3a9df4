#include "bolt/text-and-drawing/effects/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

// A nested named namespace keeps these helpers apart from other files' in a unity build.
namespace progress_timer_detail {

// Bits 0, 1, 3 and 6: read in pairs they walk the unit square's corners (1, 1), (1, 0), (0, 0),
// (0, 1); read backwards from the top they walk (0, 1), (0, 0), (1, 0), (1, 1).
constexpr unsigned kCornerBits = 0x4B;
constexpr float kTwoPi = 6.2831855f;

constexpr int kBarVertices = 4;
constexpr int kReversedBarVertices = 8;

inline float bit(unsigned position) {
    return static_cast<float>((kCornerBits >> position) & 1u);
}

inline float clampUnit(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace progress_timer_detail

namespace ptd = progress_timer_detail;

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer && timer->initFromSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    HoldLinks::replace(this, _sprite, static_cast<Sprite*>(nullptr), HoldLinks::Link::Keeps);
}

bool ProgressTimer::initFromSprite(Sprite* sprite) {
    if (_percentage != 0.0f) {
        _percentage = 0.0f;
        updateProgress();
    }
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// ---- setters ----

void ProgressTimer::setPercentage(float percentage) {
    // A NaN would pass both clamps and turn every rebuilt vertex into NaN.
    if (std::isnan(percentage) || percentage == _percentage) return;
    _percentage = std::min(100.0f, std::max(0.0f, percentage));
    updateProgress();
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    _midpoint = Vec2(ptd::clampUnit(midpoint.x), ptd::clampUnit(midpoint.y));
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    freeVertexData();
    _type = type;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // The timer reads its sprite's quad, texture and colour, and never draws it: any sprite is
    // kept, an ancestor of the timer too, with a warning.
    if (!HoldLinks::take(this, _sprite, sprite, HoldLinks::Link::Keeps, "ProgressTimer::setSprite")) return;
    setContentSize(sprite ? sprite->getContentSize() : Size());
    freeVertexData();
}

void ProgressTimer::setReverseProgress(bool reverse) {
    if (reverse == _reverseDirection) return;
    _reverseDirection = reverse;
    freeVertexData();
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
}

const Color3B& ProgressTimer::getColor() const {
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite) _sprite->setColor(color);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    updateColor();
}

// ---- vertices ----

Vec2 ProgressTimer::boundaryTexCoord(int index, bool reverse) {
    if (index < 0 || index > 3) return Vec2(0.0f, 0.0f);
    const auto b = static_cast<unsigned>(2 * index);
    if (reverse) return Vec2(ptd::bit(7 - b), ptd::bit(6 - b));
    return Vec2(ptd::bit(b + 1), ptd::bit(b));
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(const Vec2& alpha) const {
    if (!_sprite) return Tex2F(0.0f, 0.0f);
    const ColorTexQuad& quad = _sprite->getQuad();
    const Tex2F& min = quad.bl.texCoords;
    const Tex2F& max = quad.tr.texCoords;
    // A rotated rectangle lies on its side in the texture.
    const Vec2 a = _sprite->isTextureRectRotated() ? Vec2(alpha.y, alpha.x) : alpha;
    return Tex2F(min.u * (1.0f - a.x) + max.u * a.x, min.v * (1.0f - a.y) + max.v * a.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const {
    if (!_sprite) return Vec2(0.0f, 0.0f);
    const ColorTexQuad& quad = _sprite->getQuad();
    const Vec3& min = quad.bl.vertices;
    const Vec3& max = quad.tr.vertices;
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::setVertexFromAlphaPoint(int index, const Vec2& alpha) {
    _vertexData[index].vertices = vertexFromAlphaPoint(alpha);
    _vertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
}

void ProgressTimer::freeVertexData() {
    delete[] _vertexData;
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

void ProgressTimer::allocateVertexData(int count) {
    freeVertexData();
    _vertexData = new ColorTexVertex2D[static_cast<size_t>(count)]();
    _vertexDataCount = count;
}

void ProgressTimer::updateColor() {
    if (!_sprite || !_vertexData) return;
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = color;
}

void ProgressTimer::updateProgress() {
    switch (_type) {
        case Type::RADIAL:
            updateRadial();
            break;
        case Type::BAR:
            updateBar();
            break;
    }
}

// The visible part is a fan from the midpoint: up to the top edge above it, along the boundary
// corners the hand has passed, and out to where the hand crosses the boundary.
void ProgressTimer::updateRadial() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const float angle = ptd::kTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotatedAroundPivot(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = std::numeric_limits<float>::max();
        for (int i = 0; i <= 4; ++i) {
            Vec2 edgeA = boundaryTexCoord(i % 4, _reverseDirection);
            Vec2 edgeB = boundaryTexCoord((i + 3) % 4, _reverseDirection);
            // The top edge is split at the point above the midpoint: the hand starts there in
            // either direction, so the first and last edges end at topMid itself.
            if (i == 0) edgeB = topMid;
            if (i == 4) edgeA = topMid;

            float s = 0.0f;
            float t = 0.0f;
            if (!Vec2::lineIntersectionParameters(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
            if ((i == 0 || i == 4) && (s < 0.0f || s > 1.0f)) continue;
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    const int count = index + 3;
    // The fixed vertices (midpoint, topMid, corners) stay while the fan keeps its size and its
    // direction; only the hit point moves.
    const bool sameCount =
        _vertexData && _vertexDataCount == count && _vertexDataReversed == _reverseDirection;
    if (!sameCount) {
        allocateVertexData(count);
        _vertexDataReversed = _reverseDirection;
    }
    updateColor();

    if (!sameCount) {
        setVertexFromAlphaPoint(0, _midpoint);
        setVertexFromAlphaPoint(1, topMid);
        for (int k = 0; k < index; ++k)
            setVertexFromAlphaPoint(k + 2, boundaryTexCoord(k, _reverseDirection));
    }
    setVertexFromAlphaPoint(count - 1, hit);
}

void ProgressTimer::updateBar() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 rate = _barChangeRate;
    const Vec2 offset = Vec2((1.0f - rate.x) + alpha * rate.x, (1.0f - rate.y) + alpha * rate.y) * 0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // A bar that would leave the image is pushed back in, keeping its length.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    // setReverseDirection changes the layout without dropping the array, so its size is checked
    // as well as its presence.
    if (!_reverseDirection) {
        if (!_vertexData || _vertexDataCount != ptd::kBarVertices) allocateVertexData(ptd::kBarVertices);
        setVertexFromAlphaPoint(0, Vec2(min.x, max.y));
        setVertexFromAlphaPoint(1, Vec2(min.x, min.y));
        setVertexFromAlphaPoint(2, Vec2(max.x, max.y));
        setVertexFromAlphaPoint(3, Vec2(max.x, min.y));
    } else {
        if (!_vertexData || _vertexDataCount != ptd::kReversedBarVertices) {
            allocateVertexData(ptd::kReversedBarVertices);
            setVertexFromAlphaPoint(0, Vec2(0.0f, 1.0f));
            setVertexFromAlphaPoint(1, Vec2(0.0f, 0.0f));
            setVertexFromAlphaPoint(6, Vec2(1.0f, 1.0f));
            setVertexFromAlphaPoint(7, Vec2(1.0f, 0.0f));
        }
        setVertexFromAlphaPoint(2, Vec2(min.x, max.y));
        setVertexFromAlphaPoint(3, Vec2(min.x, min.y));
        setVertexFromAlphaPoint(4, Vec2(max.x, max.y));
        setVertexFromAlphaPoint(5, Vec2(max.x, min.y));
    }
    updateColor();
}

// ---- drawing ----

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_vertexData || !_sprite) return;
    _customCommand.init(_globalZOrder, transform, flags);
    _customCommand.func = [this, renderer, transform] { onDraw(renderer, transform); };
    renderer->queueCommand(&_customCommand);
}

void ProgressTimer::onDraw(Renderer* renderer, const Mat4& transform) {
    GLProgram* program = getGLProgram();
    if (!program || !_vertexData || !_sprite) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    glstate::applyBlendFunc(blend.src, blend.dst);
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    Texture2D* texture = _sprite->getTexture();
    glstate::bindTexture(texture ? texture->getName() : 0);

    // Client-side arrays: a handful of vertices is not worth a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr auto stride = static_cast<GLsizei>(sizeof(ColorTexVertex2D));
    const auto* base = reinterpret_cast<const unsigned char*>(_vertexData);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ColorTexVertex2D, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ColorTexVertex2D, texCoords));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ColorTexVertex2D, colors));

    int drawCalls = 0;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        drawCalls = 1;
    } else if (_type == Type::BAR) {
        // Chosen by the array's layout rather than the flag: setReverseDirection may have turned
        // the flag since the last rebuild, and a 4-vertex bar has no second strip to read.
        if (_vertexDataCount != ptd::kReversedBarVertices) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
            drawCalls = 1;
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
            drawCalls = 2;
        }
    }
    if (renderer && drawCalls > 0) renderer->addDrawStats(drawCalls, _vertexDataCount);
}

}  // namespace bolt
