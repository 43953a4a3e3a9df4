#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/platform/ios/BTES2Renderer.h"
#include "sim/SurfaceView.h"

namespace sim {
class GLSurface;
}

namespace bolt {

// The device view the engine draws on. It owns the GL context and drawable through its renderer,
// presents each frame, passes touches to the director's GL view in pixels, is the keyboard's text
// client for the text-input router, turns keyboard notifications into keyboard records for the
// router, and shifts itself up when an edit box asks. The window holds it while it is in the
// window. Main thread only.
class BTEAGLView : public Ref, private sim::SurfaceViewDelegate {
public:
    // At most this many touches of one callback reach the GL view.
    static constexpr int MAX_TOUCHES_PER_CALLBACK = 10;

    // A new autoreleased view, or null when its surface cannot be set up. The frame is in points.
    // A share group is a surface whose context the view draws through.
    static BTEAGLView* viewWithFrame(const Rect& frame,
                                     const std::string& pixelFormat = kEAGLColorFormatRGB565,
                                     unsigned depthFormat = 0, bool preserveBackbuffer = false,
                                     sim::GLSurface* sharegroup = nullptr, bool multiSampling = false,
                                     unsigned numberOfSamples = 0);

    BTEAGLView();
    ~BTEAGLView() override;

    bool initWithFrame(const Rect& frame, const std::string& pixelFormat = kEAGLColorFormatRGB565,
                       unsigned depthFormat = 0, bool preserveBackbuffer = false,
                       sim::GLSurface* sharegroup = nullptr, bool multiSampling = false,
                       unsigned numberOfSamples = 0);
    bool setupSurfaceWithSharegroup(sim::GLSurface* sharegroup);
    // "EAGLColorFormat565" is RGB565; any other name 8-bit RGBA.
    static unsigned convertPixelFormat(const std::string& pixelFormat);

    void layoutSubviews() override;
    void swapBuffers();
    // The drawable's size in pixels: whole points times the content scale.
    int getWidth() const;
    int getHeight() const;
    // The drawable's backing size as the renderer last reported it.
    Size surfaceSize() const { return _size; }
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    const std::string& pixelFormat() const { return _pixelformat; }
    unsigned depthFormat() const { return _depthFormat; }
    sim::GLSurface* context() const { return _context; }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isKeyboardShown() const { return _isKeyboardShown; }
    // The last keyboard-will-show notification, or null.
    const sim::KeyboardNotification* keyboardShowNotification() const {
        return _hasKeyboardShowNotification ? &_keyboardShowNotification : nullptr;
    }
    void setKeyboardShowNotification(const sim::KeyboardNotification* notification);

    // ---- the device view ----
    sim::SurfaceView& surfaceView() { return _view; }
    const sim::SurfaceView& surfaceView() const { return _view; }
    Rect frame() const;
    float contentScaleFactor() const { return static_cast<float>(_view.contentScaleFactor()); }
    void setContentScaleFactor(float factor) { _view.setContentScaleFactor(factor); }
    void setNeedsLayout() { _view.setNeedsLayout(); }
    void setMultipleTouchEnabled(bool enabled) { _view.setMultipleTouchEnabled(enabled); }
    // The window holds the view from moveToWindow until removeFromSuperview.
    void moveToWindow();
    void removeFromSuperview();
    bool isInWindow() const { return _view.isInWindow(); }

    // ---- touches (positions in points, as the device reports them) ----
    void touchesBegan(const std::vector<sim::TouchPoint>& touches);
    void touchesMoved(const std::vector<sim::TouchPoint>& touches);
    void touchesEnded(const std::vector<sim::TouchPoint>& touches);
    void touchesCancelled(const std::vector<sim::TouchPoint>& touches);

    // ---- keyboard ----
    void didMoveToWindow() override;
    void onUIKeyboardNotification(const sim::KeyboardNotification& notification);
    // Shifts the view up by the distance (design points) over the duration; 0 or less restores the
    // frame it had at creation.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();
    void handleTouchesAfterKeyboardShow();

    // ---- first responder and text input ----
    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _view.isFirstResponder(); }
    bool isUseUITextField() const { return _isUseUITextField; }
    bool hasText() const { return false; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    // Text being composed, or null.
    const std::string* markedText() const { return _hasMarkedText ? &_markedText : nullptr; }
    // Where the caret is reported: zero while the keyboard is hidden.
    const Rect& caretRect() const { return _caretRect; }

private:
    void touches(sim::TouchPhase phase, const std::vector<sim::TouchPoint>& touches) override;
    void passTouches(sim::TouchPhase phase, const std::vector<sim::TouchPoint>& touches);
    void dropMarkedText();

    sim::SurfaceView _view{sim::ViewRect{}};
    std::string _pixelformat = kEAGLColorFormatRGB565;
    unsigned _depthFormat = 0;
    bool _preserveBackbuffer = false;
    bool _multiSampling = false;
    unsigned _requestedSamples = 0;
    Size _size;
    std::unique_ptr<BTES2Renderer> _renderer;
    sim::GLSurface* _context = nullptr;
    bool _discardFramebufferSupported = false;
    bool _isUseUITextField = false;
    std::string _markedText;
    bool _hasMarkedText = false;
    Rect _caretRect;
    Rect _originalRect;
    sim::KeyboardNotification _keyboardShowNotification;
    bool _hasKeyboardShowNotification = false;
    bool _isKeyboardShown = false;
    int _keyboardObserver = 0;
};

}  // namespace bolt
