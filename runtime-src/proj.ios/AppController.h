#pragma once

// The platform's application delegate, the class `main` names: at launch it configures the outside
// services, builds the window, the GL view and the root view controller, registers for pushes,
// locations, screenshots and the mute answer, hands the GL view to the director and starts the
// engine application. Afterwards it turns the platform's callbacks into engine and script actions.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RootViewController.h"
#include "sim/LocationManager.h"
#include "sim/MuteSwitch.h"
#include "sim/PushService.h"
#include "sim/UIApplication.h"

namespace bolt {
class BTEAGLView;
}

class AppController : public sim::ApplicationDelegate,
                      public sim::PushDelegate,
                      public sim::LocationDelegate,
                      public sim::MuteSwitchDelegate {
public:
    AppController();
    ~AppController() override;

    // Makes the class known to the platform under the name "AppController".
    static void registerClass();

    bool didFinishLaunching(const sim::NativeValue& launchOptions) override;
    void willResignActive() override;
    void didBecomeActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override {}
    void didReceiveMemoryWarning() override;
    // An opened URL, by the platform's three callbacks: each hands it to handleUrl:. Then the one
    // with options answers what the social network's SDK answers; the one with the opening
    // application asks the SDK and, when the SDK does not take it, answers what the sign-in
    // service's URL handler answers; the oldest one answers yes.
    bool openURL(const std::string& url, const sim::NativeValue& options) override;
    bool openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication,
                                      const sim::NativeValue& annotation) override;
    bool handleOpenURL(const std::string& url) override;

    // Push: the device token, a failed registration, pushes (the older single callback, the
    // notification centre's foreground presentation and the player's answer).
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const std::string& error) override;
    void didReceiveRemoteNotification(const sim::NativeValue& payload, sim::ApplicationState state) override;
    int willPresentNotification(const sim::NativeValue& payload, bool pushTrigger) override;
    void didReceiveNotificationResponse(const sim::NativeValue& payload, bool pushTrigger) override;
    // Locations and the mute switch.
    void didUpdateLocations(const std::vector<sim::Location>& locations) override;
    void didFailWithError(const std::string& description) override;
    void isMuted(bool muted) override;

    // The platform's screenshot notification: the screen, as PNG data, goes to the game manager.
    void userDidScreenShort();
    // The screen as the player saw it, encoded as PNG; empty when it cannot be read.
    std::vector<uint8_t> dataWithScreenshotInPNGFormat();

    // handleUrl: the game's own links (UrlQuery.h) reach the game manager; others are not acted on.
    void handleUrl(const std::string& url);

    RootViewController* viewController() const { return _viewController.get(); }
    sim::Window* window() const { return _window.get(); }
    bool launched() const { return _launched; }

private:
    void configureOutsideServices(const sim::NativeValue& launchOptions);

    std::unique_ptr<RootViewController> _viewController;
    // Made after the controller, so it goes first.
    std::unique_ptr<sim::Window> _window;
    bolt::BTEAGLView* _view = nullptr;
    std::shared_ptr<sim::LocationManager> _locationManager;
    int _screenshotObserver = 0;
    bool _launched = false;
};
