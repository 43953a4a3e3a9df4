/*
 * Drives an application delegate through its life as the platform would. runMain builds the
 * delegate from a factory registered by name, moves the state from Inactive to Active, then stays
 * in the main run loop until terminate stops it. The background, foreground, URL and memory calls
 * pass an injected event to that delegate and do nothing without one. A new state is set before
 * the callback that announces it, so a delegate that reads state() inside the callback sees the
 * new value. There is no locking here: the calls belong on the main thread.
 */
#include "sim/UIApplication.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "sim/Device.h"
#include "sim/RunLoop.h"

namespace sim {

namespace ui_application_detail {
// Built on the first call, so a static initializer in another source file can register its class
// before main starts.
std::map<std::string, UIApplication::DelegateFactory>& delegateClasses() {
    static std::map<std::string, UIApplication::DelegateFactory> classes;
    return classes;
}
}  // namespace ui_application_detail

UIApplication& UIApplication::shared() {
    static UIApplication application;
    return application;
}

void UIApplication::registerDelegateClass(const std::string& name, DelegateFactory factory) {
    ui_application_detail::delegateClasses()[name] = std::move(factory);
}

int UIApplication::runMain(const std::string& delegateClassName, const NativeValue& launchOptions) {
    auto& classes = ui_application_detail::delegateClasses();
    auto found = classes.find(delegateClassName);
    // An empty factory counts as an unknown class, since calling an empty std::function throws.
    if (found == classes.end() || !found->second) return 1;
    _delegate = found->second();
    if (!_delegate) return 1;
    _terminating = false;
    _status = 0;
    _state = ApplicationState::Inactive;
    _delegate->didFinishLaunching(launchOptions);
    // didFinishLaunching may already have called terminate; then didBecomeActive and the run loop
    // are both skipped.
    if (!_terminating) {
        _state = ApplicationState::Active;
        _delegate->didBecomeActive();
    }
    if (!_terminating) RunLoop::main().run();
    return _status;
}

void UIApplication::terminate(int status) {
    // The first call wins: a second one, even from inside willTerminate, neither changes the
    // status nor tells the delegate again.
    if (_terminating) return;
    _terminating = true;
    _status = status;
    if (_delegate) _delegate->willTerminate();
    RunLoop::main().stop();
}

void UIApplication::enterBackground() {
    if (!_delegate || _state == ApplicationState::Background) return;
    // willResignActive is sent from Active only; an application that is still Inactive goes
    // straight to the background.
    if (_state == ApplicationState::Active) {
        _state = ApplicationState::Inactive;
        _delegate->willResignActive();
    }
    _state = ApplicationState::Background;
    _delegate->didEnterBackground();
}

void UIApplication::enterForeground() {
    if (!_delegate || _state != ApplicationState::Background) return;
    _state = ApplicationState::Inactive;
    _delegate->willEnterForeground();
    _state = ApplicationState::Active;
    _delegate->didBecomeActive();
}

bool UIApplication::openURL(const std::string& url, const std::string& sourceApplication) {
    if (!_delegate) return false;
    // Major and minor of "16.4.1"; a missing or unreadable part counts as 0.
    const std::string version = systemVersion();
    const int major = std::atoi(version.c_str());
    const size_t dot = version.find('.');
    const int minor = dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1);
    // "4.1" gives 4 and 1 and takes the bare URL, "8.4" takes the middle callback, and "16.4.1"
    // gets the options dictionary.
    if (major < 4 || (major == 4 && minor < 2)) return _delegate->handleOpenURL(url);
    if (major < 9) return _delegate->openURLFromSourceApplication(url, sourceApplication, NativeValue());
    NativeDictionary options;
    if (!sourceApplication.empty())
        options[kOpenURLSourceApplication] = NativeValue::fromString(sourceApplication);
    return _delegate->openURL(url, NativeValue::fromDictionary(std::move(options)));
}

void UIApplication::memoryWarning() {
    if (_delegate) _delegate->didReceiveMemoryWarning();
}

int UIApplication::addScreenshotObserver(std::function<void()> observer) {
    const int token = _nextScreenshotToken++;
    // The function is shared with the snapshot in userDidTakeScreenshot, so an observer that
    // removes itself is not destroyed while it runs.
    _screenshotObservers.push_back({token, std::make_shared<std::function<void()>>(std::move(observer))});
    return token;
}

void UIApplication::removeScreenshotObserver(int token) {
    for (auto it = _screenshotObservers.begin(); it != _screenshotObservers.end(); ++it) {
        if (it->token == token) {
            _screenshotObservers.erase(it);
            return;
        }
    }
}

int UIApplication::userDidTakeScreenshot() {
    // A snapshot: an observer may add or remove observers, itself included.
    const std::vector<ScreenshotObserver> observers = _screenshotObservers;
    for (const ScreenshotObserver& entry : observers) {
        if (*entry.observer) (*entry.observer)();
    }
    return static_cast<int>(observers.size());
}

std::string UIApplication::systemVersion() {
    return Device::config().systemVersion;
}

void UIApplication::reset() {
    // The token counter is not restarted, so a token from before the reset cannot remove an
    // observer added after it.
    _delegate.reset();
    _state = ApplicationState::Inactive;
    _terminating = false;
    _status = 0;
    _statusBarHidden = false;
    _orientation = InterfaceOrientation::LandscapeRight;
    _screenshotObservers.clear();
    _infoDictionary = NativeValue::fromDictionary({});
}

void UIApplication::removeWindow(Window* window) {
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
    if (_keyWindow == window) _keyWindow = nullptr;
}

}  // namespace sim
