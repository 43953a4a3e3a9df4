/*
 * Records what the application hands to the push service and passes injected platform events to
 * one delegate. The inject calls fetch the delegate through delegate() and call it directly on the
 * caller's thread. The record, the delegate and the authorisation answer share one mutex. It is
 * not recursive, so it is released before a delegate or completion runs, which leaves them free to
 * call back into these methods.
 */
#include "sim/PushService.h"

#include <mutex>

namespace sim {

namespace push_detail {
struct State {
    PushService::Record record;
    PushDelegate* delegate = nullptr;
    bool granted = true;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}
}  // namespace push_detail

using push_detail::mutex;
using push_detail::state;

void PushService::setLogEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.logEnabled = enabled;
}

void PushService::start(const std::string& appKey, const NativeValue& launchOptions) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.started = true;
    state().record.appKey = appKey;
    state().record.launchOptions = launchOptions;
}

void PushService::registerDeviceToken(const std::vector<uint8_t>& deviceToken) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.deviceToken = deviceToken;
}

void PushService::setAutoAlert(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.autoAlert = enabled;
}

void PushService::handleRemoteNotification(const NativeValue& payload) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.handledPayloads.push_back(payload);
}

void PushService::registerForRemoteNotifications() {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.remoteRegistrations++;
}

void PushService::requestAuthorization(int options, const std::function<void(bool granted)>& completion) {
    bool granted = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Holds the latest options only; a second request overwrites the first.
        state().record.authorizationOptions = options;
        granted = state().granted;
    }
    if (completion) completion(granted);
}

void PushService::setDelegate(PushDelegate* delegate) {
    std::lock_guard<std::mutex> lock(mutex);
    state().delegate = delegate;
}

// The lock protects reading the pointer, not the object behind it, so the delegate must stay alive
// until an injection in progress returns.
PushDelegate* PushService::delegate() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().delegate;
}

bool PushService::injectDeviceToken(const std::vector<uint8_t>& deviceToken) {
    PushDelegate* target = delegate();
    if (!target) return false;
    // The token is not stored here; it enters the record only through registerDeviceToken.
    target->didRegisterForRemoteNotifications(deviceToken);
    return true;
}

bool PushService::injectRegistrationFailure(const std::string& error) {
    PushDelegate* target = delegate();
    if (!target) return false;
    target->didFailToRegisterForRemoteNotifications(error);
    return true;
}

bool PushService::injectNotification(const NativeValue& payload, Delivery delivery,
                                     ApplicationState appState) {
    PushDelegate* target = delegate();
    if (!target) return false;
    switch (delivery) {
        case Delivery::Foreground: {
            // The lock is taken only once the delegate has answered. The other two deliveries have
            // no answer to record, and appState is used by Legacy alone.
            const int options = target->willPresentNotification(payload, true);
            std::lock_guard<std::mutex> lock(mutex);
            state().record.presentationOptions.push_back(options);
            break;
        }
        case Delivery::Opened:
            target->didReceiveNotificationResponse(payload, true);
            break;
        case Delivery::Legacy:
            target->didReceiveRemoteNotification(payload, appState);
            break;
    }
    return true;
}

NativeValue PushService::alertPayload(const std::string& alert) {
    return NativeValue::fromDictionary(
        {{"aps", NativeValue::fromDictionary({{"alert", NativeValue::fromString(alert)}})}});
}

void PushService::setAuthorizationGranted(bool granted) {
    std::lock_guard<std::mutex> lock(mutex);
    // Applies to later requests; a completion that already ran is not called again.
    state().granted = granted;
}

PushService::Record PushService::record() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().record;
}

void PushService::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Authorisation counts as granted again, and with the delegate null the inject calls return
    // false until a new one is set.
    state() = push_detail::State();
}

}  // namespace sim
