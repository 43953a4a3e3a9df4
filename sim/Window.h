#pragma once

// The little of the platform's window and view-controller hierarchy that native code walks to find
// where to lay its views: windows with a level, the application's windows and its key window, a
// view controller holding a surface view, and the responder chain from a view to its controller.
// The application shell builds one window whose root view controller holds the GL view; tests build
// their own. Main thread only; nothing here owns another object.

#include <vector>

#include "sim/Keyboard.h"
#include "sim/UIApplication.h"

namespace sim {

class SurfaceView;

// Window levels as the platform numbers them: a higher level lies above (the status bar, alerts).
constexpr double kWindowLevelNormal = 0.0;
constexpr double kWindowLevelStatusBar = 1000.0;
constexpr double kWindowLevelAlert = 2000.0;

class ViewController : public Responder {
public:
    ViewController() = default;
    // Its view stops answering it as next responder; windows holding it as root forget it.
    ~ViewController() override;

    SurfaceView* view() const { return _view; }
    // The view's next responder becomes this controller (and no longer the one it had).
    void setView(SurfaceView* view);

    // The interface turns with the status bar.
    InterfaceOrientation interfaceOrientation() const { return UIApplication::shared().statusBarOrientation(); }

private:
    SurfaceView* _view = nullptr;
};

class Window : public Responder {
public:
    // A new window joins the application's windows; it is not key until made so.
    explicit Window(double windowLevel = kWindowLevelNormal);
    // Leaves the application's windows (and stops being key) and lets go of its subviews.
    ~Window() override;

    double windowLevel() const { return _level; }
    void setWindowLevel(double level) { _level = level; }

    // As on the device, the root view controller's view becomes the window's first subview.
    ViewController* rootViewController() const { return _rootViewController; }
    void setRootViewController(ViewController* controller);

    // The views directly on the window, back to front. Their next responder is their controller
    // when they are a controller's view, else this window.
    void addSubview(SurfaceView* view);
    void removeSubview(SurfaceView* view);
    const std::vector<SurfaceView*>& subviews() const { return _subviews; }

    void makeKeyWindow();
    bool isKeyWindow() const;

private:
    friend class ViewController;
    double _level;
    ViewController* _rootViewController = nullptr;
    std::vector<SurfaceView*> _subviews;
};

}  // namespace sim
