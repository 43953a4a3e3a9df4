#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class BTEAGLView;
class Touch;

// The bits of the GL context's buffers, in the order red, green, blue, alpha, depth, stencil.
struct GLContextAttrs {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
};

enum class ResolutionPolicy : int {
    EXACT_FIT = 0,     // each axis scaled on its own
    NO_BORDER = 1,     // one scale, the larger: the design space overflows the frame on one axis
    SHOW_ALL = 2,      // one scale, the smaller: borders on one axis
    FIXED_HEIGHT = 3,  // scale from the heights; the design width follows the frame
    FIXED_WIDTH = 4,   // scale from the widths; the design height follows the frame
    UNKNOWN = 5,       // none chosen yet
};

// Maps between the drawable (the frame, in pixels), the game's design resolution (points, chosen
// by the scripts) and the GL viewport. Raw touches of the platform become Touch objects in design
// coordinates, each finger kept in one of 15 slots shared by all views, and are dispatched as
// EventTouch through the director's event dispatcher. Main thread only.
class GLView : public Ref {
public:
    static constexpr int MAX_TOUCHES = 15;

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // Fills the director's GL-view table: retain and release, end, buffer swaps, event polling,
    // the design and visible sizes and the viewport.
    static void installDirectorHooks();

    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEventsForwarder() { pollEvents(); }
    virtual void pollEvents() {}

    virtual Size getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design resolution size alike; nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool visible) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual BTEAGLView* getEAGLView() const { return nullptr; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when width or height is 0.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // A rectangle in design points, placed through the scales and the viewport.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }

    // The platform's touches: count entries of identity and position (frame pixels, y down).
    virtual void handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]);
    // Cancels every finger still down: their slots are shared by all views and would otherwise
    // stay taken (and their ids ignored) after this view is gone.
    void cancelTouchesInProgress();

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    const std::string& getViewName() const { return _viewName; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // The touches in progress, in slot order.
    std::vector<Touch*> getAllTouches() const;

protected:
    GLView();
    void updateDesignResolutionSize();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;

private:
    void handleTouchesOfEnd(int eventCode, int count, const intptr_t ids[], const float xs[],
                            const float ys[]);
};

}  // namespace bolt
