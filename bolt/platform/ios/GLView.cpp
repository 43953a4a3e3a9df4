#include "bolt/platform/ios/GLView.h"

#include <algorithm>
#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GL.h"

namespace bolt {

namespace glview_detail {
GLContextAttrs contextAttrs;

// A rectangle in points as GL's box in pixels, through the view's scales and viewport origin.
// Viewports and clipping rectangles follow sizes that scripts set, and NaN, an infinity or a value
// past the integer range would make the conversion undefined: each value is truncated toward zero
// and clamped to what GL takes (NaN to 0, sizes never negative). `exact` tells whether every value
// converted as it was.
struct PixelBox {
    GLint x, y;
    GLsizei width, height;
    bool exact;
};

PixelBox pixelBox(float x, float y, float w, float h, float scaleX, float scaleY, const Vec2& origin) {
    const float left = x * scaleX + origin.x;
    const float bottom = y * scaleY + origin.y;
    const float width = w * scaleX;
    const float height = h * scaleY;
    PixelBox box{clampToInteger<GLint>(left), clampToInteger<GLint>(bottom), clampToInteger<GLsizei>(width),
                 clampToInteger<GLsizei>(height), true};
    box.exact = fitsInteger<GLint>(left) && fitsInteger<GLint>(bottom) && fitsInteger<GLsizei>(width) &&
                fitsInteger<GLsizei>(height) && box.width >= 0 && box.height >= 0;
    box.width = std::max<GLsizei>(0, box.width);
    box.height = std::max<GLsizei>(0, box.height);
    return box;
}
}  // namespace glview_detail

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    glview_detail::contextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return glview_detail::contextAttrs;
}

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0)) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        default:
            break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2,
                          viewPortW, viewPortH);

    // The director redoes its window size, statistics and projection, if this is its view.
    Director::getInstance()->onDesignResolutionChanged(this);
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    const glview_detail::PixelBox box =
        glview_detail::pixelBox(x, y, w, h, _scaleX, _scaleY, _viewPortRect.origin);
    // A viewport is set on purpose, rarely: one that is no box in pixels is refused, and the frame
    // keeps drawing where it did.
    if (!box.exact) {
        BOLT_LOG_WARN("GLView: the viewport (%g, %g, %g, %g) is no box in pixels; the viewport stays", x, y,
                      w, h);
        return;
    }
    glViewport(box.x, box.y, box.width, box.height);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // Clipping follows every node's size and scale, each frame: a box out of range is clamped (a
    // NaN size clips everything away) rather than refused.
    const glview_detail::PixelBox box =
        glview_detail::pixelBox(x, y, w, h, _scaleX, _scaleY, _viewPortRect.origin);
    glScissor(box.x, box.y, box.width, box.height);
}

bool GLView::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect GLView::getScissorRect() const {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    return Rect((params[0] - _viewPortRect.origin.x) / _scaleX,
                (params[1] - _viewPortRect.origin.y) / _scaleY, params[2] / _scaleX, params[3] / _scaleY);
}

}  // namespace bolt
