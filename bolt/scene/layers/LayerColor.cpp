/*
 * Draws a coloured rectangle from four corner positions and four corner colours that are kept
 * ready on the CPU. Size changes rewrite the positions and colour changes go through the virtual
 * updateColor, so drawing only reads finished arrays. draw queues a command and transforms the
 * corners, and onDraw hands both arrays to OpenGL when that command runs. The gradient layer
 * reuses all of this and replaces only updateColor, which blends two colours over the same
 * corners.
 */
#include "bolt/scene/layers/LayerColor.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {

// A failed allocation and a failed init both end in null, as deleting null does nothing. The layer
// returned is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

std::string LayerColor::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", _tag);
    return text;
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    // Without a director the size is zero, and the layer covers nothing until it is given one.
    const Size winSize = director() ? director()->getWinSize() : Size::ZERO;
    return initWithColor(color, winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (director()) Node::setContentSize(director()->getWinSize());
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    // setContentSize writes only the coordinates that depend on the size; the others, such as both
    // of corner 0, must be zero from here on.
    for (Vec2& corner : _squareVertices) corner = Vec2::ZERO;
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

void LayerColor::setContentSize(const Size& size) {
    // For a size of 200 x 100 the corners become (0, 0), (200, 0), (0, 100) and (200, 100).
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Node::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width) {
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(_contentSize.width, height));
}

void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    // The colour channels are not multiplied by the alpha, which matches the non-premultiplied
    // blending set in initWithColor: white at opacity 128 gives (1, 1, 1, 0.502).
    for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    // The transform is captured by value, since the reference passed in need not live until the
    // command runs.
    _customCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->queueCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        transform.transformVector(&corner);
        // These are the positions onDraw submits, so they must be filled before the renderer gets
        // to the queued command.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION | glstate::VERTEX_ATTRIB_FLAG_COLOR);
    // With no buffer bound, the pointers below are read as addresses in client memory. Stride 0
    // means tightly packed, so Vec3 must stay three plain floats and Color4F four.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    // The strip forms the triangles 0-1-2 and 1-2-3, which together cover the rectangle; another
    // corner order would break it.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (renderer) renderer->addDrawStats(1, 4);
}

// ---- gradient ----

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->initWithColor(start, end)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->initWithColor(start, end, vector)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

std::string LayerGradient::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<LayerGradient | Tag = %d>", _tag);
    return text;
}

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // The gradient's own fields are set before the base call, because that call reaches
    // updateColor, which already reads them.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The start alpha lives in _startOpacity and the node's opacity begins at 255. Passing start.a
    // here as well would apply it twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    // Only the direction counts, as updateColor divides by the length: (0, -5) gives the same
    // gradient as (0, -1).
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress) {
    _compressedInterpolation = compress;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // A zero vector has no direction and would divide by zero; the corners keep the flat fill the
    // base call has just written.
    if (h == 0.0f) return;

    const float c = 1.4142135f;  // sqrt(2) in single precision
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches u until |u.x| + |u.y| equals c, so that the weights below reach exactly 0 and
        // 1. For (0, -1) the bottom corners get 0 and the top ones 1; uncompressed they would get
        // about 0.146 and 0.854.
        const float scale = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * scale * c, u.y * scale * c);
    }

    // The node's opacity scales both ends, so fading the layer fades the whole gradient: 128 with
    // a start opacity of 128 gives a start alpha of about 0.252.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    opacity * _startOpacity / 255.0f);
    const Color4F e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    opacity * _endOpacity / 255.0f);

    // Each corner's share of the start colour grows with how far it lies against the direction.
    const float d = 2.0f * c;
    // In corner order 0 to 3. For the vector (1, 1) the weights are 1, 0.5, 0.5 and 0: pure start
    // colour at the lower left, pure end colour at the upper right.
    const float weights[4] = {(c + u.x + u.y) / d, (c - u.x + u.y) / d, (c + u.x - u.y) / d,
                              (c - u.x - u.y) / d};
    for (int i = 0; i < 4; ++i) {
        const float w = weights[i];
        _squareColors[i] = Color4F(e.r + (s.r - e.r) * w, e.g + (s.g - e.g) * w, e.b + (s.b - e.b) * w,
                                   e.a + (s.a - e.a) * w);
    }
}

}  // namespace bolt
