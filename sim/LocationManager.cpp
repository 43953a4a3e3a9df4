/*
 * Simulates location services with one shared state, guarded by a mutex: whether services are on,
 * the authorization status, the answer a request will get, and weak references to the managers.
 * Requests and setters change that state. Injections first collect the updating managers under the
 * lock and then call their delegates without it, so a delegate may call back into any of these
 * functions.
 */
#include "sim/LocationManager.h"

#include <algorithm>
#include <mutex>

namespace sim {

namespace location_detail {
// The initial values here are also what reset() goes back to. The weak references let a manager
// die while it is still listed.
struct State {
    bool servicesEnabled = true;
    LocationAuthorization status = LocationAuthorization::NotDetermined;
    LocationAuthorization answer = LocationAuthorization::AuthorizedWhenInUse;
    std::vector<std::weak_ptr<LocationManager>> managers;
};
std::mutex mutex;
// The reference is to shared data, so callers hold the mutex for as long as they use it.
State& state() {
    static State s;
    return s;
}

// The live managers that are updating; copied so a delegate may start or stop managers.
std::vector<std::shared_ptr<LocationManager>> updatingManagers() {
    std::vector<std::shared_ptr<LocationManager>> live;
    std::lock_guard<std::mutex> lock(mutex);
    auto& managers = state().managers;
    // Entries of destroyed managers are dropped here, not when the manager dies, so the list
    // shrinks on the next injection.
    managers.erase(std::remove_if(managers.begin(), managers.end(),
                                  [](const std::weak_ptr<LocationManager>& m) { return m.expired(); }),
                   managers.end());
    for (const auto& weak : managers) {
        // The last owner may let go between the clean-up above and this point, so lock() can still
        // give null.
        if (auto manager = weak.lock()) {
            if (manager->isUpdating()) live.push_back(manager);
        }
    }
    return live;
}
}  // namespace location_detail

using location_detail::mutex;
using location_detail::state;

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    std::shared_ptr<LocationManager> manager(new LocationManager());
    std::lock_guard<std::mutex> lock(mutex);
    state().managers.push_back(manager);
    return manager;
}

LocationManager::~LocationManager() = default;

void LocationManager::requestWhenInUseAuthorization() {
    _authorizationRequests++;
    std::lock_guard<std::mutex> lock(mutex);
    // If the answer is Denied, the first request makes the status Denied and later ones leave it
    // so. The request count grows each time regardless.
    if (state().status == LocationAuthorization::NotDetermined) state().status = state().answer;
}

bool LocationManager::locationServicesEnabled() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().servicesEnabled;
}

LocationAuthorization LocationManager::authorizationStatus() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().status;
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex);
    state().servicesEnabled = enabled;
}

void LocationManager::setAuthorizationStatus(LocationAuthorization status) {
    std::lock_guard<std::mutex> lock(mutex);
    state().status = status;
}

void LocationManager::setAuthorizationAnswer(LocationAuthorization answer) {
    std::lock_guard<std::mutex> lock(mutex);
    state().answer = answer;
}

int LocationManager::injectLocations(const std::vector<Location>& locations) {
    // An empty list counts as no delivery: no delegate is called.
    if (locations.empty()) return 0;
    int delivered = 0;
    // The collected shared pointers keep each manager alive during the loop. Who is updating was
    // settled before the first call, but the delegate is read at each manager's turn, so one
    // cleared meanwhile is skipped and not counted.
    for (const auto& manager : location_detail::updatingManagers()) {
        if (!manager->delegate()) continue;
        manager->delegate()->didUpdateLocations(locations);
        delivered++;
    }
    return delivered;
}

int LocationManager::injectFailure(const std::string& description) {
    int delivered = 0;
    for (const auto& manager : location_detail::updatingManagers()) {
        if (!manager->delegate()) continue;
        manager->delegate()->didFailWithError(description);
        delivered++;
    }
    return delivered;
}

void LocationManager::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // The list is taken out first because assigning a fresh State would empty it, and managers
    // still in use would then get no more injections.
    auto managers = std::move(state().managers);
    state() = location_detail::State();
    state().managers = std::move(managers);  // managers still alive stay known
}

}  // namespace sim
