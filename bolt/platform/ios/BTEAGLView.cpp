/*
 * Links the device's surface view to the engine's drawing and touch handling. Setup stores the
 * format settings and builds a renderer whose context the view then borrows; layout has that
 * renderer fit the drawable and takes the resulting size back as the surface size. swapBuffers
 * discards the buffers the renderer lists and then presents. Touches arrive through the delegate
 * call, are scaled to pixels in passTouches and go to the GL view the director shows. Until setup
 * has succeeded, layout and presenting do nothing.
 */
#include "bolt/platform/ios/BTEAGLView.h"

#include <algorithm>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/renderer/GL.h"
#include "sim/Device.h"
#include "sim/GLSurface.h"

namespace bolt {

namespace eaglview_detail {
sim::ViewRect toViewRect(const Rect& rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

Rect toRect(const sim::ViewRect& rect) {
    return Rect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                static_cast<float>(rect.height));
}

// The GL view the director shows, or null.
GLView* directorView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}
}  // namespace eaglview_detail

BTEAGLView* BTEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                      bool preserveBackbuffer, sim::GLSurface* sharegroup, bool multiSampling,
                                      unsigned numberOfSamples) {
    // A failed allocation gives null here instead of throwing, and the delete below accepts null.
    auto* view = new (std::nothrow) BTEAGLView();
    if (view && view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer, sharegroup,
                                    multiSampling, numberOfSamples)) {
        // The autorelease pool takes over the creator's reference, so a caller that wants to keep
        // the view has to retain it.
        view->autorelease();
        return view;
    }
    // The view was not autoreleased on this path, so it is deleted directly.
    delete view;
    return nullptr;
}

BTEAGLView::BTEAGLView() {
    _view.setDelegate(this);
}

BTEAGLView::~BTEAGLView() {
    // The observer's callback holds a plain pointer to this view, so it has to go before the view
    // does.
    if (_keyboardObserver) sim::Keyboard::shared().removeObserver(_keyboardObserver);
    _keyboardObserver = 0;
    // The device view outlives this body by a moment; it must not call back.
    _view.setDelegate(nullptr);
    // Ends a context made for this view while the device view still exists; a shared one is left
    // to its owner.
    _renderer.reset();
    _hasKeyboardShowNotification = false;
}

bool BTEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                               bool preserveBackbuffer, sim::GLSurface* sharegroup, bool multiSampling,
                               unsigned numberOfSamples) {
    // The frame comes before the surface, because the renderer takes the drawable's size from the
    // view's bounds.
    _view.setFrame(eaglview_detail::toViewRect(frame));
    _isUseUITextField = true;
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;
    dropMarkedText();
    // The scale is set before the surface exists, so its drawable is made at its final size.
    _view.setContentScaleFactor(sim::Device::config().scale);

    if (!setupSurfaceWithSharegroup(sharegroup)) return false;

    // Kept only after a successful setup. Keyboard shifts are measured from this frame, not from
    // the current one.
    _originalRect = frame;
    _hasKeyboardShowNotification = false;
    return true;
}

bool BTEAGLView::initWithCoder(const sim::ViewCoder& coder) {
    _view.setFrame(coder.frame);
    _pixelformat = kEAGLColorFormatRGB565;
    _depthFormat = 0;
    _multiSampling = false;
    _requestedSamples = 0;
    // A first value in points; layoutSubviews replaces it with the renderer's backing size in
    // pixels.
    const sim::ViewRect bounds = _view.bounds();
    _size = Size(static_cast<float>(bounds.width), static_cast<float>(bounds.height));
    dropMarkedText();
    return setupSurfaceWithSharegroup(nullptr);
}

unsigned BTEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == kEAGLColorFormatRGB565 ? kRendererFormatRGB565 : kRendererFormatRGBA8;
}

// Reads the format fields, so both initialisers fill them in first. The share group is held by
// plain pointer and has to outlive the view.
bool BTEAGLView::setupSurfaceWithSharegroup(sim::GLSurface* sharegroup) {
    _renderer = BTES2Renderer::create(_depthFormat, convertPixelFormat(_pixelformat), sharegroup,
                                      _multiSampling, _requestedSamples, _view);
    if (!_renderer) {
        printLog("OpenGL ES 2.O is required.");
        return false;
    }
    // The request is replaced by what the drawable really gives: asking for multisampling may
    // still end with false here.
    _multiSampling = _renderer->multiSampling();
    _context = _renderer->context();
    _discardFramebufferSupported = true;

    if (_context->isWindow()) {
        std::string error;
        // Missing window input is only logged; the view can still draw, so setup goes on.
        if (!_view.attachWindowInput(*_context, &error))
            printLog("BTEAGLView: no window input: %s", error.c_str());
    }
    printPendingGLError("-[BTEAGLView setupSurfaceWithSharegroup:]", 241);
    return true;
}

void BTEAGLView::layoutSubviews() {
    if (!_renderer) return;
    // The result is not checked: the size read next is the drawable's own, whether or not it
    // changed.
    _renderer->resizeFromLayer(_view);
    _size = _renderer->backingSize();
    // A resized view shows a fresh frame at once, when it is the one the director draws on.
    GLView* glView = eaglview_detail::directorView();
    if (glView && glView->getEAGLView() == this) Director::getInstance()->drawScene();
}

void BTEAGLView::swapBuffers() {
    if (!_context) return;
    // Presenting resolves a multisampled drawable. Its colour is not discarded here: the drawable
    // may be read back after the frame (screenshots, the kept last frame), and reading resolves
    // again from it. The depth buffer is never needed once the frame is done.
    if (_discardFramebufferSupported) {
        // Has to happen before presenting, while the frame's buffers are still current. The list
        // is empty when the view has no depth buffer.
        const std::vector<unsigned> discard = _renderer->attachmentsToDiscard();
        if (!discard.empty()) {
            // The discard acts on the bound framebuffer, and drawing may have left another one
            // bound.
            glBindFramebuffer(GL_FRAMEBUFFER, _renderer->defaultFrameBuffer());
            sim::discardFramebuffer(GL_FRAMEBUFFER, static_cast<int>(discard.size()), discard.data());
        }
    }
    _view.present(*_context);
}

int BTEAGLView::getWidth() const {
    // The fraction of a point is dropped before scaling, as the renderer does for the drawable:
    // 320.7 points at scale 2 give 320 * 2 = 640, not 641.
    return static_cast<int>(static_cast<int>(_view.bounds().width) * _view.contentScaleFactor());
}

int BTEAGLView::getHeight() const {
    return static_cast<int>(static_cast<int>(_view.bounds().height) * _view.contentScaleFactor());
}

// Maps by proportion, so it follows the real drawable even where that differs from points times
// scale. With a surface 640 wide and bounds 320 wide, x = 100 becomes 200. The bounds must not be
// empty, as their size is the divisor.
Vec2 BTEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const sim::ViewRect bounds = _view.bounds();
    return Vec2(static_cast<float>(_size.width * (point.x - bounds.x) / bounds.width),
                static_cast<float>(_size.height * (point.y - bounds.y) / bounds.height));
}

Rect BTEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const sim::ViewRect bounds = _view.bounds();
    const Vec2 origin = convertPointFromViewToSurface(rect.origin);
    // The size is only scaled; the bounds' origin matters for the position alone.
    return Rect(origin.x, origin.y, static_cast<float>(rect.size.width * _size.width / bounds.width),
                static_cast<float>(rect.size.height * _size.height / bounds.height));
}

void BTEAGLView::setKeyboardShowNotification(const sim::KeyboardNotification* notification) {
    // Null only lowers the flag, after which the getter returns null. Otherwise the notification
    // is copied, so the caller's object need not live on.
    _hasKeyboardShowNotification = notification != nullptr;
    if (notification) _keyboardShowNotification = *notification;
}

Rect BTEAGLView::frame() const {
    return eaglview_detail::toRect(_view.frame());
}

void BTEAGLView::moveToWindow() {
    if (_view.isInWindow()) return;
    // Taken before the device view joins the window, so the window's hold is in place during any
    // callback. The check above keeps it to one reference per stay.
    retain();
    _view.moveToWindow();
}

void BTEAGLView::removeFromSuperview() {
    if (!_view.isInWindow()) return;
    _view.removeFromSuperview();
    // Gives back the reference from moveToWindow. It may be the last one, so nothing may touch the
    // view after it.
    release();
}

// ---- touches ----

void BTEAGLView::touches(sim::TouchPhase phase, const std::vector<sim::TouchPoint>& touches) {
    switch (phase) {
        case sim::TouchPhase::Began:
            touchesBegan(touches);
            break;
        case sim::TouchPhase::Moved:
            touchesMoved(touches);
            break;
        case sim::TouchPhase::Ended:
            touchesEnded(touches);
            break;
        case sim::TouchPhase::Cancelled:
            touchesCancelled(touches);
            break;
    }
}

void BTEAGLView::touchesBegan(const std::vector<sim::TouchPoint>& touches) {
    // Tapping the game closes the keyboard of an edit box.
    if (_isKeyboardShown) handleTouchesAfterKeyboardShow();
    passTouches(sim::TouchPhase::Began, touches);
}

void BTEAGLView::touchesMoved(const std::vector<sim::TouchPoint>& touches) {
    passTouches(sim::TouchPhase::Moved, touches);
}

void BTEAGLView::touchesEnded(const std::vector<sim::TouchPoint>& touches) {
    passTouches(sim::TouchPhase::Ended, touches);
}

void BTEAGLView::touchesCancelled(const std::vector<sim::TouchPoint>& touches) {
    passTouches(sim::TouchPhase::Cancelled, touches);
}

// Turns one callback's touches into parallel arrays of ids and pixel positions: a touch at x =
// 100.5 on a scale of 2 is passed as 201.
void BTEAGLView::passTouches(sim::TouchPhase phase, const std::vector<sim::TouchPoint>& touches) {
    intptr_t ids[MAX_TOUCHES_PER_CALLBACK] = {};
    float xs[MAX_TOUCHES_PER_CALLBACK] = {};
    float ys[MAX_TOUCHES_PER_CALLBACK] = {};
    const float scale = contentScaleFactor();
    int count = 0;
    for (const sim::TouchPoint& touch : touches) {
        // The arrays are full; with 12 touches the last two are dropped.
        if (count == MAX_TOUCHES_PER_CALLBACK) break;
        ids[count] = touch.id;
        xs[count] = static_cast<float>(touch.x) * scale;
        ys[count] = static_cast<float>(touch.y) * scale;
        ++count;
    }
    GLView* glView = eaglview_detail::directorView();
    // Without a GL view, or with an empty list, the touches are ignored.
    if (!glView || count == 0) return;
    switch (phase) {
        case sim::TouchPhase::Began:
            glView->handleTouchesBegin(count, ids, xs, ys);
            break;
        case sim::TouchPhase::Moved:
            glView->handleTouchesMove(count, ids, xs, ys);
            break;
        case sim::TouchPhase::Ended:
            glView->handleTouchesEnd(count, ids, xs, ys);
            break;
        case sim::TouchPhase::Cancelled:
            glView->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

}  // namespace bolt
