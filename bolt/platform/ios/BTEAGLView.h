#pragma once

#include <memory>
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
    // The initialiser a storyboard or nib calls: RGB565 colour, no depth buffer, no multisampling,
    // the layer's bounds size as the backing size, then the surface without a share group; false
    // when that cannot be set up. Unlike initWithFrame it leaves the text-field flag, the preserve
    // flag and the creation frame at their zero values and does not take the screen's scale, so
    // such a view may take the keyboard on its own.
    bool initWithCoder(const sim::ViewCoder& coder);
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
    // Whether the context ends with this view (it was made for it, not shared with it).
    bool ownsContext() const { return _renderer && _renderer->ownsContext(); }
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
    sim::AutocapitalizationType autocapitalizationType() const { return sim::AutocapitalizationType::None; }

    // ---- the text-input protocol ----
    // The view keeps no document: the keyboard's text goes straight to the text-input router. So
    // it reports no selection, text, positions or ranges ("nil"), offsets and comparisons of 0,
    // the natural writing direction, the null rectangle for any range, and ignores every edit of
    // ranges, styles and directions. Only the caret is real.
    std::unique_ptr<sim::TextRange> selectedTextRange() const;  // a new empty range
    void setSelectedTextRange(const sim::TextRange* range);
    std::string textInRange(const sim::TextRange* range) const;  // ""
    void replaceRange(const sim::TextRange* range, const std::string& text);
    const sim::TextRange* markedTextRange() const;
    void setMarkedTextRange(const sim::TextRange* range);
    const sim::TextStyle* markedTextStyle() const;
    void setMarkedTextStyle(const sim::TextStyle* style);
    const sim::TextRange* textRangeFromPosition(const sim::TextPosition* from,
                                                const sim::TextPosition* to) const;
    const sim::TextPosition* positionFromPosition(const sim::TextPosition* position, int offset) const;
    const sim::TextPosition* positionFromPosition(const sim::TextPosition* position,
                                                  sim::TextLayoutDirection direction, int offset) const;
    int comparePosition(const sim::TextPosition* position, const sim::TextPosition* other) const;
    int offsetFromPosition(const sim::TextPosition* from, const sim::TextPosition* to) const;
    const sim::TextPosition* positionWithinRange(const sim::TextRange* range,
                                                 sim::TextLayoutDirection direction) const;
    const sim::TextRange* characterRangeByExtendingPosition(const sim::TextPosition* position,
                                                            sim::TextLayoutDirection direction) const;
    sim::WritingDirection baseWritingDirectionForPosition(const sim::TextPosition* position,
                                                          sim::TextStorageDirection direction) const;
    void setBaseWritingDirection(sim::WritingDirection direction, const sim::TextRange* range);
    // The null rectangle: origin at infinity, no size.
    Rect firstRectForRange(const sim::TextRange* range) const;
    // The caret rectangle, whatever the position.
    Rect caretRectForPosition(const sim::TextPosition* position) const;
    const sim::TextPosition* closestPositionToPoint(const Vec2& point) const;
    const sim::TextPosition* closestPositionToPoint(const Vec2& point, const sim::TextRange* range) const;
    const sim::TextRange* characterRangeAtPoint(const Vec2& point) const;
    const std::vector<sim::TextSelectionRect>* selectionRectsForRange(const sim::TextRange* range) const;
    const sim::TextPosition* beginningOfDocument() const { return nullptr; }
    const sim::TextPosition* endOfDocument() const { return nullptr; }
    const sim::TextInputTokenizer* tokenizer() const { return nullptr; }
    // Not retained.
    sim::TextInputDelegate* inputDelegate() const { return _inputDelegate; }
    void setInputDelegate(sim::TextInputDelegate* delegate) { _inputDelegate = delegate; }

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
    sim::TextInputDelegate* _inputDelegate = nullptr;
};

}  // namespace bolt
