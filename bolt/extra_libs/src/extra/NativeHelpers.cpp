/*
 * Passes script requests on to the sim services and keeps the script handler of the alert on show.
 * That handler id sits in one file-level variable: showAlert stores it, and a button press or
 * cancelAlert takes it out and releases it through the script engine. The press itself goes to the
 * installed sink. The network questions reduce reachability results to a bool or a status number.
 */
#include "bolt/extra_libs/src/extra/NativeHelpers.h"

#include <atomic>

#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "sim/AlertView.h"
#include "sim/Device.h"
#include "sim/DeviceServices.h"

namespace bolt {
namespace {

Native::AlertSink alertSink = nullptr;
int alertListener = 0;

// An id of 0 means no listener. Without a script engine nothing is released.
void releaseListener(int listener) {
    if (listener == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
        engine->releaseScriptHandler(listener);
    }
}

}  // namespace

void Native::setAlertSink(AlertSink sink) { alertSink = sink; }

void Native::showActivityIndicator() { sim::AlertView::showActivityIndicator(); }

void Native::hideActivityIndicator() { sim::AlertView::hideActivityIndicator(); }

void Native::createAlert(const std::string& title, const std::string& message, const std::string& cancelButtonTitle) {
    sim::AlertView::create(title, message, cancelButtonTitle.empty() ? nullptr : &cancelButtonTitle);
}

int Native::addAlertButton(const std::string& buttonTitle) {
    const int index = sim::AlertView::addButton(buttonTitle.empty() ? "Button" : buttonTitle);
    // A negative index, the answer when no button was added, is turned into 0 for scripts.
    return index < 0 ? 0 : index;
}

void Native::showAlert(int listener) {
    if (!sim::AlertView::exists()) {
        releaseListener(listener);
        return;
    }
    // A listener left from an earlier showAlert is released before its id is overwritten, or its
    // handler would never be released.
    releaseListener(alertListener);
    alertListener = listener;
    sim::AlertView::show([](int index) {
        const int listener = alertListener;
        // Cleared before the sink runs, so a handler that shows another alert can store its own
        // listener without this press touching it. The local id is released only after the call
        // that needs it. Index 0 reaches the script as 1.
        alertListener = 0;
        if (listener != 0 && alertSink != nullptr) alertSink(listener, index + 1);
        releaseListener(listener);
    });
}

void Native::cancelAlert() {
    if (!sim::AlertView::dismiss()) return;
    const int listener = alertListener;
    alertListener = 0;
    releaseListener(listener);
}

void Native::openURL(const std::string& url) {
    if (!url.empty()) sim::Device::openURL(url);
}

std::string Native::getInputText(const std::string&, const std::string&, const std::string&) { return ""; }

std::string Native::getOpenUDID() { return sim::DeviceServices::deviceIdentifier(); }

std::string Native::getDeviceName() { return sim::DeviceServices::deviceName(); }

void Native::vibrate() { sim::AlertView::vibrate(); }

bool Network::isLocalWiFiAvailable() { return sim::Reachability::localWiFi() != sim::Reachability::kNotReachable; }

bool Network::isInternetConnectionAvailable() {
    return sim::Reachability::internetConnection() != sim::Reachability::kNotReachable;
}

bool Network::isHostNameReachable(const std::string& hostName) {
    return sim::Reachability::host(hostName) != sim::Reachability::kNotReachable;
}

int Network::getInternetConnectionStatus() {
    switch (sim::Reachability::internetConnection()) {
        case sim::Reachability::kViaWiFi:
            return kReachableViaWiFi;
        case sim::Reachability::kViaWWAN:
            return kReachableViaWWAN;
        // Any other value counts as not reachable.
        default:
            return kNotReachable;
    }
}

}  // namespace bolt
