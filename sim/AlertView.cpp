/*
 * Keeps what the game shows and what the network reports in two function-local statics. An alert
 * passes through create, addButton and show, and ends with press or dismiss, which empty the
 * single slot so that create can succeed again. The reachability half is a set of stored answers
 * behind a mutex; the alert half has no lock, so its calls belong on one thread.
 */
#include "sim/AlertView.h"

#include <map>
#include <memory>
#include <mutex>

namespace sim {
namespace {

// A null alert means that none exists. The handler arrives only with show and is cleared whenever
// the alert is removed.
struct AlertState {
    std::unique_ptr<AlertView::Alert> alert;
    AlertView::ButtonHandler handler;
    bool indicatorShown = false;
    int indicatorsCreated = 0;
    int vibrations = 0;
};

AlertState& alertState() {
    static AlertState state;
    return state;
}

struct ReachabilityState {
    std::mutex lock;
    Reachability::Status wifi = Reachability::kViaWiFi;
    Reachability::Status internet = Reachability::kViaWiFi;
    // Only hosts given a status of their own through setHost; host falls back to internet for
    // other names.
    std::map<std::string, Reachability::Status> hosts;
};

ReachabilityState& reachability() {
    static ReachabilityState state;
    return state;
}

}  // namespace

bool AlertView::create(const std::string& title, const std::string& message, const std::string* cancelTitle) {
    AlertState& s = alertState();
    if (s.alert) return false;
    s.alert = std::make_unique<Alert>();
    s.alert->title = title;
    s.alert->message = message;
    // The cancel button takes index 0, so the first addButton after it returns 1; without a cancel
    // button it returns 0.
    if (cancelTitle != nullptr) s.alert->buttons.push_back(*cancelTitle);
    return true;
}

int AlertView::addButton(const std::string& title) {
    AlertState& s = alertState();
    if (!s.alert) return -1;
    s.alert->buttons.push_back(title);
    return static_cast<int>(s.alert->buttons.size()) - 1;
}

bool AlertView::show(ButtonHandler handler) {
    AlertState& s = alertState();
    if (!s.alert) return false;
    s.alert->shown = true;
    s.handler = std::move(handler);
    return true;
}

bool AlertView::dismiss() {
    AlertState& s = alertState();
    if (!s.alert) return false;
    s.alert.reset();
    s.handler = nullptr;
    return true;
}

bool AlertView::exists() { return alertState().alert != nullptr; }

AlertView::Alert AlertView::current() {
    const AlertState& s = alertState();
    // A copy, so later changes to the alert do not reach the caller. Without an alert it has no
    // buttons and shown is false.
    return s.alert ? *s.alert : Alert{};
}

bool AlertView::press(int index) {
    AlertState& s = alertState();
    // An alert that was created but not yet shown cannot be pressed. With two buttons, 0 and 1
    // pass and 2 is refused.
    if (!s.alert || !s.alert->shown || index < 0 || index >= static_cast<int>(s.alert->buttons.size())) return false;
    // The handler is moved out and the slot emptied before the call, so the handler can create and
    // show the next alert. Clearing the slot after the call would wipe that new alert.
    ButtonHandler handler = std::move(s.handler);
    s.handler = nullptr;
    s.alert.reset();
    if (handler) handler(index);
    return true;
}

void AlertView::showActivityIndicator() {
    AlertState& s = alertState();
    // Only a change from hidden to shown counts: show, show, hide, show leaves indicatorsCreated
    // at 2.
    if (s.indicatorShown) return;
    s.indicatorShown = true;
    ++s.indicatorsCreated;
}

void AlertView::hideActivityIndicator() { alertState().indicatorShown = false; }
bool AlertView::activityIndicatorShown() { return alertState().indicatorShown; }
int AlertView::activityIndicatorsCreated() { return alertState().indicatorsCreated; }
void AlertView::vibrate() { ++alertState().vibrations; }
int AlertView::vibrations() { return alertState().vibrations; }

void AlertView::reset() {
    AlertState& s = alertState();
    s.alert.reset();
    s.handler = nullptr;
    s.indicatorShown = false;
    s.indicatorsCreated = 0;
    s.vibrations = 0;
}

Reachability::Status Reachability::localWiFi() {
    std::lock_guard<std::mutex> hold(reachability().lock);
    return reachability().wifi;
}

Reachability::Status Reachability::internetConnection() {
    std::lock_guard<std::mutex> hold(reachability().lock);
    return reachability().internet;
}

Reachability::Status Reachability::host(const std::string& hostName) {
    ReachabilityState& r = reachability();
    std::lock_guard<std::mutex> hold(r.lock);
    // Comes before the lookup, so an empty name is unreachable whatever the internet status is.
    if (hostName.empty()) return kNotReachable;
    const auto found = r.hosts.find(hostName);
    // The fallback is read at each call: after setInternetConnection(kViaWWAN), a host without an
    // entry reports kViaWWAN at once.
    return found != r.hosts.end() ? found->second : r.internet;
}

void Reachability::setLocalWiFi(Status status) {
    std::lock_guard<std::mutex> hold(reachability().lock);
    reachability().wifi = status;
}

void Reachability::setInternetConnection(Status status) {
    std::lock_guard<std::mutex> hold(reachability().lock);
    reachability().internet = status;
}

void Reachability::setHost(const std::string& hostName, Status status) {
    std::lock_guard<std::mutex> hold(reachability().lock);
    reachability().hosts[hostName] = status;
}

void Reachability::reset() {
    ReachabilityState& r = reachability();
    std::lock_guard<std::mutex> hold(r.lock);
    r.wifi = kViaWiFi;
    r.internet = kViaWiFi;
    r.hosts.clear();
}

}  // namespace sim
