/*
 * Connects a GL drawable's view to its delegate: geometry, scale and window changes become layout
 * calls, mouse and injected touches become touch calls, and keyboard calls are passed straight on.
 * Window input is pulled by pollEvents, converted from pixels to points and sent through
 * injectTouches, the same path that tests use. Layout requests are merged into one run loop task,
 * which the view's liveness token guards. Until attachWindowInput has succeeded, pollEvents does
 * nothing, and without a delegate touches and text are dropped.
 */
#include "sim/SurfaceView.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

#include "sim/GLSurface.h"
#include "sim/RunLoop.h"
#include "sim/Window.h"
#include "sim/WindowInput.h"

namespace sim {

namespace surface_view_detail {
// Shared by the whole process and headless until setWindowed changes it.
bool windowedViews = false;

// Mouse touches of a window session carry this identity.
constexpr std::intptr_t kMouseTouchId = 1;

using DiscardFunction = void (*)(GLenum target, GLsizei count, const GLenum* attachments);
}  // namespace surface_view_detail

// Steps back from the last byte to the start of its character and cuts there. For "a" followed by
// the two bytes C3 A9, end starts at 2 on A9, a continuation byte, moves to 1 on C3, and the erase
// leaves "a". The end > 0 test stops the walk at the first byte even if the text holds
// continuation bytes alone.
void NativeView::deleteBackward() {
    if (_text.empty()) return;
    // One whole UTF-8 character: continuation bytes go with their lead byte.
    std::size_t end = _text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) --end;
    _text.erase(end);
}

SurfaceView::SurfaceView(const ViewRect& frame) : _frame(frame) {}

SurfaceView::~SurfaceView() {
    // A text field can outlive the view it was put on (its edit box lives on in a script).
    std::vector<NativeView*> subviews;
    // The list is emptied before anyone is told, so a subview that calls removeSubview from
    // superviewGone cannot disturb the loop below.
    subviews.swap(_subviews);
    for (NativeView* view : subviews) view->superviewGone();
    // Neither the window nor the controller owns the view: both forget it.
    if (_window) _window->removeSubview(this);
    if (_controller) _controller->setView(nullptr);
}

Responder* SurfaceView::nextResponder() const {
    if (_controller) return _controller;
    return _window;
}

void SurfaceView::setWindowed(bool windowed) {
    surface_view_detail::windowedViews = windowed;
}

bool SurfaceView::isWindowed() {
    return surface_view_detail::windowedViews;
}

// Only a changed width or height asks for a layout; moving the origin just stores the new frame.
// The duration is recorded and delays nothing.
void SurfaceView::setFrame(const ViewRect& frame, double animationDuration) {
    const bool resized = frame.width != _frame.width || frame.height != _frame.height;
    _frame = frame;
    _lastAnimationDuration = animationDuration;
    if (resized) setNeedsLayout();
}

void SurfaceView::setContentScaleFactor(double factor) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0) || factor == _contentScaleFactor) return;
    _contentScaleFactor = factor;
    setNeedsLayout();
}

void SurfaceView::moveToWindow() {
    if (_inWindow) return;
    _inWindow = true;
    // The delegate hears of the move before its first layout, and _inWindow is already true when
    // it does.
    if (_delegate) _delegate->didMoveToWindow();
    // The first layout comes with the window.
    _needsLayout = true;
    layoutIfNeeded();
}

void SurfaceView::removeFromSuperview() {
    if (!_inWindow) return;
    _inWindow = false;
    // The same callback serves entering and leaving; isInWindow tells the delegate which one
    // happened.
    if (_delegate) _delegate->didMoveToWindow();
}

void SurfaceView::setNeedsLayout() {
    _needsLayout = true;
    // Views outside the window are laid out when they enter it.
    if (!_inWindow || _layoutPosted) return;
    _layoutPosted = true;
    // The task captures a bare this, so it must check the token before touching any member. The
    // token expires with the view.
    std::weak_ptr<int> alive = _alive;
    RunLoop::main().post([alive, this] {
        if (!alive.lock()) return;
        // Cleared before the layout so that a request made from inside layoutSubviews can post
        // another pass. If layoutIfNeeded already ran in the meantime, this task finds nothing to
        // do.
        _layoutPosted = false;
        if (_inWindow) layoutIfNeeded();
    });
}

void SurfaceView::layoutIfNeeded() {
    if (!_needsLayout) return;
    // Cleared before the call, so a request made during layoutSubviews is not wiped out
    // afterwards.
    _needsLayout = false;
    if (_delegate) _delegate->layoutSubviews();
}

void SurfaceView::addSubview(NativeView* view) {
    // Null and views already in the list are ignored, so one removeSubview is enough to forget a
    // view.
    if (!view || std::find(_subviews.begin(), _subviews.end(), view) != _subviews.end()) return;
    _subviews.push_back(view);
}

void SurfaceView::removeSubview(NativeView* view) {
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
}

// Follows one finger by its id across calls. If 5 and 7 begin together, 5 is kept and 7 dropped;
// later moves of 7 are dropped too, and only when 5 ends or is cancelled can a new finger be taken
// up. A finger that was refused at its start is not picked up midway.
std::vector<TouchPoint> SurfaceView::filterForSingleTouch(TouchPhase phase,
                                                          const std::vector<TouchPoint>& touches) {
    std::vector<TouchPoint> kept;
    for (const TouchPoint& touch : touches) {
        if (phase == TouchPhase::Began) {
            if (_singleTouchDown) continue;
            _singleTouchDown = true;
            _singleTouchId = touch.id;
            kept.push_back(touch);
        } else if (_singleTouchDown && touch.id == _singleTouchId) {
            if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) _singleTouchDown = false;
            kept.push_back(touch);
        }
    }
    return kept;
}

void SurfaceView::injectTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) {
    if (touches.empty()) return;
    if (_multipleTouch) {
        if (_delegate) _delegate->touches(phase, touches);
        return;
    }
    const std::vector<TouchPoint> kept = filterForSingleTouch(phase, touches);
    if (!kept.empty() && _delegate) _delegate->touches(phase, kept);
}

void SurfaceView::present(GLSurface& drawable) {
    if (_keepLastFrame) {
        // Read before presenting: a window's back buffer is undefined once swapped.
        _lastFrame = drawable.readPixels();
        _lastFrameWidth = drawable.width();
        _lastFrameHeight = drawable.height();
    }
    drawable.present();
    ++_presentedFrames;
}

bool SurfaceView::attachWindowInput(const GLSurface& drawable, std::string* error) {
    const unsigned long window = drawable.nativeWindowHandle();
    if (!drawable.isWindow() || window == 0) {
        if (error) *error = "the drawable is not a window";
        return false;
    }
    // The new input replaces the old one only after it has opened, so a failed attempt leaves any
    // earlier input working.
    std::unique_ptr<WindowInput> input = WindowInput::open(window, error);
    if (!input) return false;
    _windowInput = std::move(input);
    return true;
}

void SurfaceView::pollEvents() {
    if (!_windowInput) return;
    const double scale = _contentScaleFactor > 0.0 ? _contentScaleFactor : 1.0;
    for (const WindowInput::Event& event : _windowInput->poll()) {
        // The window is in pixels; the view reports points.
        const TouchPoint point{surface_view_detail::kMouseTouchId, event.x / scale, event.y / scale};
        switch (event.kind) {
            case WindowInput::EventKind::ButtonDown:
                injectTouches(TouchPhase::Began, {point});
                break;
            case WindowInput::EventKind::Drag:
                injectTouches(TouchPhase::Moved, {point});
                break;
            case WindowInput::EventKind::ButtonUp:
                injectTouches(TouchPhase::Ended, {point});
                break;
            case WindowInput::EventKind::Text:
                // Typing goes through the shared keyboard rather than directly to this view's
                // insertText.
                Keyboard::shared().typeText(event.text);
                break;
            case WindowInput::EventKind::DeleteBackward:
                Keyboard::shared().typeDeleteBackward();
                break;
        }
    }
}

bool SurfaceView::canBecomeFirstResponder() {
    return _delegate && _delegate->canBecomeFirstResponder();
}

void SurfaceView::insertText(const std::string& text) {
    if (_delegate) _delegate->insertText(text);
}

void SurfaceView::deleteBackward() {
    if (_delegate) _delegate->deleteBackward();
}

void SurfaceView::setMarkedText(const std::string& text) {
    if (_delegate) _delegate->setMarkedText(text);
}

void SurfaceView::unmarkText() {
    if (_delegate) _delegate->unmarkText();
}

bool discardFramebuffer(unsigned target, int count, const unsigned* attachments) {
    if (count <= 0 || !attachments) return false;
    // Looked up once a context answers: the process has one GL driver.
    static bool lookedUp = false;
    static surface_view_detail::DiscardFunction discard = nullptr;
    if (!lookedUp) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // glGetString gives null when no context is current. lookedUp stays false then, so a later
        // call tries again.
        if (!extensions) return false;
        lookedUp = true;
        if (std::strstr(extensions, "GL_EXT_discard_framebuffer")) {
            discard = reinterpret_cast<surface_view_detail::DiscardFunction>(
                eglGetProcAddress("glDiscardFramebufferEXT"));
        }
    }
    // Without the extension the pointer stays null, and later calls end here without another
    // lookup.
    if (!discard) return false;
    discard(target, count, attachments);
    return true;
}

}  // namespace sim
