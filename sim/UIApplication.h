#pragma once

// Our stand-in for the platform's application object: the entry that builds the application
// delegate by its class name, the delegate's callbacks, and what the platform itself would send the
// application (going to the background and back, opened URLs, memory warnings). A test or a flag
// of the client injects those; the stand-in records what the application asked of it (status bar,
// window, the URL it was given).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/NativeValue.h"

namespace sim {

class Window;

// The platform's application states (active 0, inactive 1, background 2).
enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

// Interface orientations as the platform numbers them.
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 4,
    LandscapeRight = 3
};

// What an application delegate receives. Every callback runs on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // launchOptions is a dictionary (nil when the application was simply started); the key
    // kLaunchOptionsRemoteNotification holds the push payload that launched it.
    virtual bool didFinishLaunching(const NativeValue& launchOptions) = 0;
    virtual void willResignActive() {}
    virtual void didBecomeActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    virtual void didReceiveMemoryWarning() {}
    // An opened URL. The platform calls one of these three by its version: from 9.0 the one with
    // options (a dictionary with the opening application under kOpenURLSourceApplication), from
    // 4.2 the one with the opening application and its annotation, before that the URL alone.
    virtual bool openURL(const std::string& url, const NativeValue& options) { return false; }
    virtual bool openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication,
                                              const NativeValue& annotation) {
        return false;
    }
    virtual bool handleOpenURL(const std::string& url) { return false; }
};

constexpr const char* kLaunchOptionsRemoteNotification = "UIApplicationLaunchOptionsRemoteNotificationKey";
constexpr const char* kOpenURLSourceApplication = "UIApplicationOpenURLOptionsSourceApplicationKey";

class UIApplication {
public:
    using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

    static UIApplication& shared();
    // The delegate goes first, while the windows it may own can still leave the list.
    ~UIApplication() { _delegate.reset(); }

    // Makes a delegate class known by name, as the platform's run-time finds it.
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);

    // What the platform's entry does: builds the delegate named `delegateClassName`, tells it the
    // application finished launching, then runs the main run loop until the application ends
    // (terminate). Answers the status terminate was given; 1 when the class is unknown.
    int runMain(const std::string& delegateClassName, const NativeValue& launchOptions = NativeValue());

    // Ends the run loop after the current callback; runMain then answers `status`.
    void terminate(int status);
    bool terminating() const { return _terminating; }

    ApplicationDelegate* delegate() const { return _delegate.get(); }
    ApplicationState state() const { return _state; }

    // What the platform sends: resign active, then the background; the foreground, then active.
    // Each does nothing when the application is already there.
    void enterBackground();
    void enterForeground();
    // Hands a URL to the delegate as the platform does when another application opens it, through
    // the callback of the platform's version; answers the delegate's answer.
    bool openURL(const std::string& url, const std::string& sourceApplication = "");
    void memoryWarning();

    // The platform's notification that the player took a screenshot. Observers are called on the
    // main thread in the order they were added; one added or removed by an observer takes effect
    // from the next screenshot. A token for removeScreenshotObserver (never 0).
    int addScreenshotObserver(std::function<void()> observer);
    void removeScreenshotObserver(int token);
    // What the platform sends when the player takes a screenshot; answers how many observers heard it.
    int userDidTakeScreenshot();

    // The status bar the application asked for.
    void setStatusBarHidden(bool hidden) { _statusBarHidden = hidden; }
    bool isStatusBarHidden() const { return _statusBarHidden; }
    InterfaceOrientation statusBarOrientation() const { return _orientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { _orientation = orientation; }

    // The platform's version, as the device reports it ("16.4").
    static std::string systemVersion();

    // The application's windows in the order they were made (sim/Window.h: a window joins and
    // leaves on its own), and the key window, null when there is none.
    const std::vector<Window*>& windows() const { return _windows; }
    Window* keyWindow() const { return _keyWindow; }
    void setKeyWindow(Window* window) { _keyWindow = window; }

    // The main bundle's information dictionary: what the build recorded ("DTPlatformVersion",
    // "DTSDKName"). An empty dictionary unless a test or the shell sets one.
    const NativeValue& infoDictionary() const { return _infoDictionary; }
    void setInfoDictionary(const NativeValue& info) { _infoDictionary = info; }

    // Forgets the delegate and every recorded value (tests). Windows that outlive the delegate
    // stay listed until they go.
    void reset();

private:
    friend class Window;
    void addWindow(Window* window) { _windows.push_back(window); }
    void removeWindow(Window* window);

    std::unique_ptr<ApplicationDelegate> _delegate;
    ApplicationState _state = ApplicationState::Inactive;
    bool _terminating = false;
    int _status = 0;
    bool _statusBarHidden = false;
    InterfaceOrientation _orientation = InterfaceOrientation::LandscapeRight;
    struct ScreenshotObserver {
        int token;
        std::shared_ptr<std::function<void()>> observer;
    };
    std::vector<ScreenshotObserver> _screenshotObservers;
    int _nextScreenshotToken = 1;
    std::vector<Window*> _windows;
    Window* _keyWindow = nullptr;
    NativeValue _infoDictionary = NativeValue::fromDictionary({});
};

}  // namespace sim
