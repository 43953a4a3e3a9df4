/*
 * Draws a ribbon that follows a moving position and fades with age. update ages the points, closes
 * the gaps left by expired ones, appends the current position once it is far enough away and
 * refreshes the vertex data; draw then queues a command whose onDraw sends it as one triangle
 * strip. The arrays run in parallel, oldest point first: point i owns entry i of the state and
 * position arrays and entries 2i and 2i+1 of the vertex, colour and texture arrays. initStreak
 * must have made them before update runs. The position setters move only the ribbon's head, not
 * the node.
 */
#include "bolt/text-and-drawing/effects/MotionStreak.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

namespace {

// A quarter turn counter-clockwise that keeps the length: (1,0) becomes (0,1).
Vec2 perpendicular(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

// Corners sharper than this get the perpendicular of the bisector, flatter ones up to the second
// limit the bisector itself; a nearly straight line uses the chord's perpendicular.
constexpr float kSharpCorner = 1.2217305f;  // 70 degrees
constexpr float kFlatCorner = 2.9670596f;   // 170 degrees

}  // namespace

// Finds where the line through C and D crosses the line through A and B, as a fraction of A-B: 0
// at A, 1 at B, outside that range beyond the ends. Whether the crossing lies between C and D is
// not checked. For A(0,0), B(4,0), C(1,-1), D(1,1) the crossing is 1 along a length of 4, so s is
// 0.25. When it returns false, s is left untouched.
bool segmentIntersectionParameter(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* s) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;
    const float dABx = B.x - A.x;
    const float dABy = B.y - A.y;
    const float length = std::sqrt(dABx * dABx + dABy * dABy);
    // The rotation that puts A-B on the x axis.
    const float cosine = dABx / length;
    const float sine = dABy / length;

    const float cx0 = C.x - A.x, cy0 = C.y - A.y;
    const float dx0 = D.x - A.x, dy0 = D.y - A.y;
    const float cy = cy0 * cosine - cx0 * sine;
    const float dy = dy0 * cosine - dx0 * sine;
    // C and D at equal height over A-B means parallel lines, and the division below would be by
    // zero.
    if (cy == dy) return false;
    const float cx = cx0 * cosine + cy0 * sine;
    const float dx = dx0 * cosine + dy0 * sine;

    // Goes from D towards C by the share dy / (dy - cy), the point where the height over A-B
    // reaches zero.
    const float along = dx + (cx - dx) * dy / (dy - cy);
    if (s) *s = along / length;
    return true;
}

// Writes the vertex pairs of points offset to offset + count - 1 only, but reads earlier points as
// neighbours, so both arrays must start at point 0. With points (0,0) and (10,0) and a stroke of
// 4, the pairs are (0,-2), (0,2) and (10,-2), (10,2).
void lineStripToTriangleStrip(const Vec2* points, Vec2* vertices, unsigned offset, unsigned count,
                              float stroke) {
    const unsigned total = offset + count;
    if (total <= 1) return;
    const float half = stroke * 0.5f;

    for (unsigned i = offset; i < total; ++i) {
        const Vec2& p = points[i];
        Vec2 n;
        if (i == 0) {
            // Both ends take their direction from the newer point to the older one, so the two
            // normals fall on the same side of the line.
            n = perpendicular((p - points[1]).getNormalized());
        } else if (i == total - 1) {
            n = perpendicular((points[total - 2] - p).getNormalized());
        } else {
            // Unit vectors towards both neighbours; the angle between them is 180 degrees on a
            // straight line and near 0 where the path doubles back.
            const Vec2 a = (points[i + 1] - p).getNormalized();
            const Vec2 b = (points[i - 1] - p).getNormalized();
            // Rounding can push the cosine of a straight line just past -1 (or a spike past 1).
            const float angle = std::acos(std::max(-1.0f, std::min(1.0f, a.dot(b))));
            if (angle < kSharpCorner) {
                // At a spike the bisector runs along the path, so its perpendicular is what
                // crosses the ribbon.
                n = perpendicular(((a + b) * 0.5f).getNormalized());
            } else if (angle < kFlatCorner) {
                // At a wider corner the bisector itself already lies across the path.
                n = ((a + b) * 0.5f).getNormalized();
            } else {
                // Nearly opposite vectors almost cancel in a + b, which leaves no dependable
                // direction to normalize.
                n = perpendicular((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        n *= half;
        vertices[2 * i] = p + n;
        vertices[2 * i + 1] = p - n;
    }

    // A quad whose diagonal p1-p4 is not crossed by p2-p3 within it is twisted: swap its far pair.
    for (unsigned i = offset > 0 ? offset - 1 : 0; i + 1 < total; ++i) {
        const Vec2 p1 = vertices[2 * i];
        const Vec2 p2 = vertices[2 * i + 1];
        const Vec2 p3 = vertices[2 * i + 2];
        const Vec2 p4 = vertices[2 * i + 3];
        float s = 0.0f;
        // Parallel or zero-length diagonals count as twisted as well; s is read only after a
        // successful result.
        if (!segmentIntersectionParameter(p1, p4, p2, p3, &s) || s < 0.0f || s > 1.0f) {
            vertices[2 * i + 2] = p4;
            vertices[2 * i + 3] = p3;
        }
    }
}

MotionStreak* MotionStreak::create(float fadeTime, float minSegment, float stroke, const Color3B& color,
                                   const std::string& path) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        printLog("MotionStreak::create: cannot load the texture \"%s\"", path.c_str());
        return nullptr;
    }
    return create(fadeTime, minSegment, stroke, color, texture);
}

MotionStreak* MotionStreak::create(float fadeTime, float minSegment, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    auto* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initStreak(fadeTime, minSegment, stroke, color, texture)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak::MotionStreak() = default;

MotionStreak::~MotionStreak() {
    if (_texture) _texture->release();
}

bool MotionStreak::initStreak(float fadeTime, float minSegment, float stroke, const Color3B& color,
                              Texture2D* texture) {
    // The capacity is one point per frame at 60 frames per second; a fade time whose capacity does
    // not fit the arrays' counter is refused rather than converted out of range.
    constexpr float kMaxFadeTime = 1.0e6f;
    if (std::isnan(fadeTime) || fadeTime > kMaxFadeTime) {
        printLog("MotionStreak::initStreak: unusable fade time %g", static_cast<double>(fadeTime));
        return false;
    }
    // The arrays are made first, so that a streak made again keeps its old ribbon when they cannot
    // be, and takes the place of the old arrays (freeing them) when they can.
    const unsigned maxPoints = static_cast<unsigned>(std::max(0.0f, fadeTime) * 60.0f) + 2;
    std::unique_ptr<float[]> pointState(new (std::nothrow) float[maxPoints]);
    std::unique_ptr<Vec2[]> pointVertexes(new (std::nothrow) Vec2[maxPoints]);
    std::unique_ptr<Vec2[]> vertices(new (std::nothrow) Vec2[maxPoints * 2]);
    std::unique_ptr<Tex2F[]> texCoords(new (std::nothrow) Tex2F[maxPoints * 2]);
    std::unique_ptr<Color4B[]> colorPointer(new (std::nothrow) Color4B[maxPoints * 2]);
    if (!pointState || !pointVertexes || !vertices || !texCoords || !colorPointer) {
        printLog("MotionStreak::initStreak: out of memory for %u points", maxPoints);
        return false;
    }
    _pointState = std::move(pointState);
    _pointVertexes = std::move(pointVertexes);
    _vertices = std::move(vertices);
    _texCoords = std::move(texCoords);
    _colorPointer = std::move(colorPointer);
    _maxPoints = maxPoints;
    _nuPoints = 0;
    // Zero forces the next update that has points to fill the new texture coordinate array.
    _previousNuPoints = 0;

    // Qualified because this class's own setPosition would move the head and mark the starting
    // position as given.
    Node::setPosition(0.0f, 0.0f);
    setAnchorPoint(Vec2(0.0f, 0.0f));
    ignoreAnchorPointForPosition(true);

    // Until a position is set, update does nothing, so the ribbon does not begin with a stretch
    // from the origin.
    _startingPositionInitialized = false;
    _positionR = Vec2(0.0f, 0.0f);
    _fastMode = true;

    // Exactly -1 asks for a fifth of the stroke: a stroke of 20 gives 4, stored squared as 16 so
    // that update can compare squared lengths without a root.
    if (minSegment == -1.0f) minSegment = stroke / 5.0f;
    _minSeg = minSegment * minSegment;

    _stroke = stroke;
    // Without a fade time a point lives until the next frame that takes any time.
    _fadeDelta = fadeTime > 0.0f ? 1.0f / fadeTime : std::numeric_limits<float>::infinity();

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// The streak holds a reference to its texture until it is replaced or the streak is destroyed.
// Null is accepted, and onDraw then binds texture name 0.
void MotionStreak::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void MotionStreak::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) {
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

void MotionStreak::getPosition(float* x, float* y) const {
    if (x) *x = _positionR.x;
    if (y) *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

void MotionStreak::tintWithColor(const Color3B& color) {
    setColor(color);
    // Recolours the points already laid down; later ones take the displayed colour in update.
    // Alpha is left alone because it carries each point's fade.
    for (unsigned i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i].r = color.r;
        _colorPointer[i].g = color.g;
        _colorPointer[i].b = color.b;
    }
}

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized) return;

    // The share of a life used up by this frame: with a fade time of 2 seconds the rate is 0.5, so
    // 0.1 seconds cost 0.05.
    float d = delta * _fadeDelta;
    // No time passed with an infinite fade rate, and a time that runs backwards (a script's own
    // call) is no time either: it would raise the points' lives past 1 and their alpha past 255.
    if (!(d >= 0.0f)) d = 0.0f;

    unsigned expired = 0;
    for (unsigned i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= d;
        if (_pointState[i] <= 0.0f) {
            ++expired;
            continue;
        }
        // Survivors move down over the expired slots in the same pass. If the first two of five
        // expire, point 2 goes to slot 0 and three remain; the target is never above the source,
        // so no unread point is overwritten.
        const unsigned to = i - expired;
        if (expired > 0) {
            _pointState[to] = _pointState[i];
            _pointVertexes[to] = _pointVertexes[i];
            _vertices[to * 2] = _vertices[i * 2];
            _vertices[to * 2 + 1] = _vertices[i * 2 + 1];
            for (unsigned k = 0; k < 2; ++k) {
                _colorPointer[to * 2 + k].r = _colorPointer[i * 2 + k].r;
                _colorPointer[to * 2 + k].g = _colorPointer[i * 2 + k].g;
                _colorPointer[to * 2 + k].b = _colorPointer[i * 2 + k].b;
            }
        }
        // Life is above 0 and at most 1 here, so the product fits a byte: 0.5 gives 127.
        const auto alpha = static_cast<unsigned char>(_pointState[to] * 255.0f);
        _colorPointer[to * 2].a = alpha;
        _colorPointer[to * 2 + 1].a = alpha;
    }
    _nuPoints -= expired;

    // A full ribbon takes no new point until an old one expires, which keeps the writes below
    // inside the arrays.
    bool append = _nuPoints < _maxPoints;
    if (append && _nuPoints > 0) {
        // An empty ribbon accepts any position. Otherwise, with a minimum of 4, the head must be
        // at least 4 from the last point and about 5.66 from the one before it, which also holds
        // back points when the path turns round on itself.
        const bool nearLast = (_pointVertexes[_nuPoints - 1] - _positionR).lengthSquared() < _minSeg;
        const bool nearBeforeLast =
            _nuPoints > 1 && (_pointVertexes[_nuPoints - 2] - _positionR).lengthSquared() < _minSeg * 2.0f;
        if (nearLast || nearBeforeLast) append = false;
    }

    if (append) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, 255);
        _colorPointer[_nuPoints * 2] = color;
        _colorPointer[_nuPoints * 2 + 1] = color;

        if (_fastMode) {
            // _nuPoints does not count the new point yet. With two or more older points only the
            // new pair is built and earlier pairs keep their shape; with one, both are built, as a
            // first point gets no vertices by itself.
            if (_nuPoints > 1) {
                lineStripToTriangleStrip(_pointVertexes.get(), _vertices.get(), _nuPoints, 1, _stroke);
            } else if (_nuPoints == 1) {
                lineStripToTriangleStrip(_pointVertexes.get(), _vertices.get(), 0, 2, _stroke);
            }
        }
        ++_nuPoints;
    }

    // Outside fast mode every pair is recomputed each update, so older corners bend to their new
    // neighbours. Fewer than two points return at once.
    if (!_fastMode) lineStripToTriangleStrip(_pointVertexes.get(), _vertices.get(), 0, _nuPoints, _stroke);

    // The texture spans the whole ribbon, from the oldest point (v 0) to the newest.
    if (_nuPoints && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / _nuPoints;
        for (unsigned i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0.0f, texDelta * i);
            _texCoords[i * 2 + 1] = Tex2F(1.0f, texDelta * i);
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs later, so the transform is captured by value, while the arrays are read
    // through this and must still exist then.
    _customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->queueCommand(&_customCommand);
}

void MotionStreak::onDraw(Renderer* renderer, const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    glstate::bindTexture(_texture ? _texture->getName() : 0);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices.get());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords.get());
    // GL_TRUE scales the colour bytes to the range 0 to 1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer.get());

    // Two vertices per point: 10 points give 20 vertices and 18 triangles.
    const auto vertexCount = static_cast<GLsizei>(_nuPoints * 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
    if (renderer) renderer->addDrawStats(1, vertexCount);
}

}  // namespace bolt
