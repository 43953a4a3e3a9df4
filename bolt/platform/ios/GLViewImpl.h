#pragma once

#include <string>

#include "bolt/platform/ios/GLView.h"

namespace bolt {

class BTEAGLView;

// The device's GL view: the design-resolution and touch machinery of GLView over a BTEAGLView.
// Every creation installs the director's GL-view table. Main thread only.
class GLViewImpl : public GLView {
public:
    // Each answers an autoreleased view, or null when it cannot be made.
    // Over a view made by the caller (the application shell): frame and design size are its pixels.
    static GLViewImpl* createWithEAGLView(BTEAGLView* eaglView);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect,
                                      float frameZoomFactor = 1.0f);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    // Raises the surface formats of views made here to what the context attributes ask for.
    static void convertAttrs();
    // The colour format name and depth format that views made here get.
    static const std::string& getPixelFormat();
    static unsigned getDepthFormat();

    ~GLViewImpl() override;

    // Once only: a view that has its native view refuses another init (false, a log line).
    bool initWithEAGLView(BTEAGLView* eaglView);
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

    // The director's last step with the view it has handed over: cancels the fingers still down,
    // stops the frame clock, takes the native view out of its window and releases this view.
    // Refused (a log line) for the view the director still draws with.
    void end() override;
    bool isOpenGLReady() override { return _eaglview != nullptr; }
    void swapBuffers() override;
    // Opens (the native view becomes first responder) or closes the keyboard.
    void setIMEKeyboardState(bool open) override;
    // In a window session, the native view's mouse and keys since the last frame.
    void pollEvents() override;

    // Sets both scales and lays the native view out again; a factor that is not positive is refused.
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    BTEAGLView* getEAGLView() const override { return _eaglview; }

protected:
    GLViewImpl() = default;

private:
    bool refusesSecondInit() const;

    // Retained while this GL view lives, so the view never outlives its native view.
    BTEAGLView* _eaglview = nullptr;
};

}  // namespace bolt
