#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/Keyboard.h"

namespace sim {

class GLSurface;
class ViewController;
class Window;
class WindowInput;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger as the device reports it: an identity that stays the same from began to ended, and
// a position in points inside the view (origin at the top left).
struct TouchPoint {
    std::intptr_t id = 0;
    double x = 0.0;
    double y = 0.0;
};

// What a storyboard or nib holds for a view it makes: the frame it was laid out with, in points.
struct ViewCoder {
    ViewRect frame;
};

// The text-input protocol's objects. The game's view keeps no document of its own (the text lives
// in the engine's text fields), so it never answers positions, ranges or styles of substance:
// these exist so that its answers have their platform types.
class TextPosition {};
class TextRange {
public:
    virtual ~TextRange() = default;
    bool isEmpty() const { return true; }
    const TextPosition* start() const { return nullptr; }
    const TextPosition* end() const { return nullptr; }
};
class TextInputTokenizer {};
class TextInputDelegate {};
struct TextStyle {};
struct TextSelectionRect {
    ViewRect rect;
};
// Directions of text movement and layout, as the platform numbers them.
enum class TextStorageDirection : int { Forward = 0, Backward = 1 };
enum class TextLayoutDirection : int { Right = 2, Left = 3, Up = 4, Down = 5 };
enum class WritingDirection : int { Natural = -1, LeftToRight = 0, RightToLeft = 1 };
enum class AutocapitalizationType : int { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

// A native view laid over the game, such as the text field of an edit box. It takes the keyboard
// when asked and keeps what is typed into it.
class NativeView : public Responder {
public:
    explicit NativeView(std::string className) : _className(std::move(className)) {}

    const std::string& className() const { return _className; }
    const std::string& text() const { return _text; }
    void setText(const std::string& text) { _text = text; }

    bool canBecomeFirstResponder() override { return true; }
    void insertText(const std::string& text) override { _text += text; }
    void deleteBackward() override;

    // The surface view this view is on is going away: the view forgets it.
    virtual void superviewGone() {}

private:
    std::string _className;
    std::string _text;
};

// What the game's surface view hears from the device.
class SurfaceViewDelegate {
public:
    virtual ~SurfaceViewDelegate() = default;
    virtual void touches(TouchPhase phase, const std::vector<TouchPoint>& touches) {}
    // The view's size, scale or window changed (or a layout was asked for).
    virtual void layoutSubviews() {}
    virtual void didMoveToWindow() {}
    virtual bool canBecomeFirstResponder() { return false; }
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
    virtual void setMarkedText(const std::string& text) {}
    virtual void unmarkText() {}
};

// The device's view that shows a GL drawable: a frame in points, a content scale factor (pixels
// per point), membership of the window, native subviews, touches and keyboard input for its
// delegate, and the presentation of finished frames. Touches are injected by tests or, in a window
// session, made from the mouse; keys typed into the window become keyboard input. Main thread only.
class SurfaceView : public Responder {
public:
    explicit SurfaceView(const ViewRect& frame);
    ~SurfaceView() override;

    // Whether drawables of new views are on-screen windows (a window session) or headless.
    static void setWindowed(bool windowed);
    static bool isWindowed();

    void setDelegate(SurfaceViewDelegate* delegate) { _delegate = delegate; }

    const ViewRect& frame() const { return _frame; }
    // A new size lays the view out again. The duration is that of the animation that would carry
    // the change on the device; here the change is made at once.
    void setFrame(const ViewRect& frame, double animationDuration = 0.0);
    double lastAnimationDuration() const { return _lastAnimationDuration; }
    ViewRect bounds() const { return {0.0, 0.0, _frame.width, _frame.height}; }
    double contentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(double factor);

    // With multiple touch off, only the first finger down is reported until it lifts.
    void setMultipleTouchEnabled(bool enabled) { _multipleTouch = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouch; }

    void moveToWindow();
    void removeFromSuperview();
    bool isInWindow() const { return _inWindow; }

    // A layout asked for runs in the next pass of the main run loop (never inside a frame), or
    // earlier through layoutIfNeeded; outside the window, when the view enters it.
    void setNeedsLayout();
    void layoutIfNeeded();

    // Subviews are not owned: a subview removes itself before it is destroyed, and the subviews
    // still on a surface view that is destroyed forget it.
    void addSubview(NativeView* view);
    void removeSubview(NativeView* view);
    const std::vector<NativeView*>& subviews() const { return _subviews; }

    void injectTouches(TouchPhase phase, const std::vector<TouchPoint>& touches);

    // Shows the finished frame of the drawable. With keepsLastFrame the frame is read back first,
    // so it stays available after a window's buffers were swapped (screenshots, tests).
    void present(GLSurface& drawable);
    void setKeepsLastFrame(bool keep) { _keepLastFrame = keep; }
    // RGBA8, rows from the top; empty until a frame was kept.
    const std::vector<uint8_t>& lastFrame() const { return _lastFrame; }
    int lastFrameWidth() const { return _lastFrameWidth; }
    int lastFrameHeight() const { return _lastFrameHeight; }
    unsigned long presentedFrames() const { return _presentedFrames; }

    // Window session: mouse and keys of the drawable's window become touches and typed text.
    // False (and nothing changes) for a headless drawable or when the display cannot be reached.
    bool attachWindowInput(const GLSurface& drawable, std::string* error = nullptr);
    // Turns the window's input that arrived since the last call into touches and typing.
    void pollEvents();
    // The window's input, or null outside a window session.
    WindowInput* windowInput() const { return _windowInput.get(); }

    bool canBecomeFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;

    // The controller whose view this is, else the window the view lies on (sim/Window.h).
    Responder* nextResponder() const override;

private:
    friend class ViewController;
    friend class Window;
    std::vector<TouchPoint> filterForSingleTouch(TouchPhase phase, const std::vector<TouchPoint>& touches);

    SurfaceViewDelegate* _delegate = nullptr;
    ViewRect _frame;
    double _contentScaleFactor = 1.0;
    double _lastAnimationDuration = 0.0;
    bool _multipleTouch = false;
    bool _singleTouchDown = false;
    std::intptr_t _singleTouchId = 0;
    bool _inWindow = false;
    bool _needsLayout = false;
    bool _layoutPosted = false;
    std::vector<NativeView*> _subviews;
    bool _keepLastFrame = false;
    std::vector<uint8_t> _lastFrame;
    int _lastFrameWidth = 0;
    int _lastFrameHeight = 0;
    unsigned long _presentedFrames = 0;
    std::unique_ptr<WindowInput> _windowInput;
    ViewController* _controller = nullptr;
    Window* _window = nullptr;
    // Tasks posted to the run loop hold it weakly, so a view may go before they run.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Tells the driver that the listed attachments of the bound framebuffer need not be kept (GL ES's
// framebuffer-discard hint). False when the driver has no such hint.
bool discardFramebuffer(unsigned target, int count, const unsigned* attachments);

}  // namespace sim
