#pragma once

// Our stand-in for the push-notification service, the system's remote-notification registration
// and its user-notification centre. It records what the application gave it (its app key, the
// launch options, the device token, the payloads it was handed) and lets a test or the client's
// console inject what the platform would send: a device token, a registration failure, a push
// arriving in the foreground, one the player opened, or one delivered the older way.
//
// The app key is kept only to be compared; it is never logged, and neither is the device token.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/NativeValue.h"
#include "sim/UIApplication.h"

namespace sim {

// What the application's delegate receives about remote notifications; main thread only.
class PushDelegate {
public:
    virtual ~PushDelegate() = default;
    virtual void didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotifications(const std::string& error) = 0;
    // The way older platforms deliver a push, in any application state.
    virtual void didReceiveRemoteNotification(const NativeValue& payload, ApplicationState state) = 0;
    // Notification centre: a push while the application is in front. Answers the presentation
    // options the system is to use itself (0: show nothing).
    virtual int willPresentNotification(const NativeValue& payload, bool pushTrigger) = 0;
    // Notification centre: the player opened a notification.
    virtual void didReceiveNotificationResponse(const NativeValue& payload, bool pushTrigger) = 0;
};

// Authorisation options of the notification centre.
constexpr int kAuthorizationBadge = 1;
constexpr int kAuthorizationSound = 2;
constexpr int kAuthorizationAlert = 4;

class PushService {
public:
    // How an injected push reaches the application.
    enum class Delivery {
        Foreground,  // notification centre, application in front ("will present")
        Opened,      // notification centre, the player tapped it ("did receive response")
        Legacy,      // the older single callback, with the application's current state
    };

    // What the service and the system were given.
    struct Record {
        bool started = false;
        bool logEnabled = false;
        std::string appKey;
        NativeValue launchOptions;
        int remoteRegistrations = 0;
        int authorizationOptions = -1;  // -1 while never asked
        std::vector<uint8_t> deviceToken;
        bool autoAlert = true;
        std::vector<NativeValue> handledPayloads;  // handed to the service's receive handler
        std::vector<int> presentationOptions;      // what the delegate answered, per foreground push
    };

    // The service's own set-up and calls.
    static void setLogEnabled(bool enabled);
    static void start(const std::string& appKey, const NativeValue& launchOptions);
    static void registerDeviceToken(const std::vector<uint8_t>& deviceToken);
    static void setAutoAlert(bool enabled);
    static void handleRemoteNotification(const NativeValue& payload);

    // The system's side: asks for a device token (answered by injectDeviceToken or
    // injectRegistrationFailure), and the notification centre's authorisation request, whose
    // completion runs at once with `granted` (see setAuthorizationGranted).
    static void registerForRemoteNotifications();
    static void requestAuthorization(int options, const std::function<void(bool granted)>& completion);

    // The application's delegate for the callbacks below; not owned. Null stops delivery.
    static void setDelegate(PushDelegate* delegate);
    static PushDelegate* delegate();

    // Injection: what the platform would send. Each answers false when no delegate takes it.
    static bool injectDeviceToken(const std::vector<uint8_t>& deviceToken);
    static bool injectRegistrationFailure(const std::string& error);
    static bool injectNotification(const NativeValue& payload, Delivery delivery,
                                   ApplicationState state = ApplicationState::Active);
    // A payload as the push server sends the common case: {"aps": {"alert": text}}.
    static NativeValue alertPayload(const std::string& alert);

    static void setAuthorizationGranted(bool granted);
    static Record record();
    // Forgets everything, the delegate included (tests).
    static void reset();
};

}  // namespace sim
