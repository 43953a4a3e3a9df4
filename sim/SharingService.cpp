/*
 * Keeps the registered platforms, the installed clients and the shares made in one mutex-guarded
 * state. A share is recorded twice: its parameters in a lasting list, its handler in a queue of
 * open shares. Finishing a share takes the oldest handler from that queue and calls it with the
 * lock released.
 */
#include "sim/SharingService.h"

#include <deque>
#include <mutex>

namespace sim {

namespace sharing_detail {
struct State {
    std::vector<int> platforms;
    std::map<int, SharePlatformSetup> setups;
    std::set<int> installed;
    std::vector<SharingService::Share> shares;
    std::deque<SharingService::ResultHandler> open;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}
}  // namespace sharing_detail

using sharing_detail::mutex;
using sharing_detail::state;

void SharingService::registerPlatforms(const std::vector<int>& platformCodes, const Configure& configure) {
    std::map<int, SharePlatformSetup> setups;
    for (const int code : platformCodes) {
        SharePlatformSetup setup;
        // Runs before the lock is taken, so `configure` may itself call the service.
        if (configure) configure(code, setup);
        // One filled field is enough to keep a set-up. With codes 1 and 2 and only 1 filled in,
        // both are registered but platformSetup(2) gives nothing.
        if (!setup.appId.empty() || !setup.appSecret.empty() || !setup.displayName.empty() ||
            !setup.authType.empty()) {
            setups[code] = setup;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    state().platforms = platformCodes;
    state().setups = std::move(setups);
}

std::vector<int> SharingService::registeredPlatforms() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().platforms;
}

std::optional<SharePlatformSetup> SharingService::platformSetup(int platformCode) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = state().setups.find(platformCode);
    if (it == state().setups.end()) return std::nullopt;
    return it->second;
}

bool SharingService::isClientInstalled(int platformCode) {
    std::lock_guard<std::mutex> lock(mutex);
    return state().installed.count(platformCode) != 0;
}

void SharingService::share(int platformCode, const ShareParams& params, ResultHandler handler) {
    std::lock_guard<std::mutex> lock(mutex);
    state().shares.push_back(Share{platformCode, params});
    // An empty handler is queued too, so the share still counts as open and keeps its place in the
    // order.
    state().open.push_back(std::move(handler));
}

void SharingService::setClientInstalled(int platformCode, bool installed) {
    std::lock_guard<std::mutex> lock(mutex);
    if (installed) {
        state().installed.insert(platformCode);
    } else {
        state().installed.erase(platformCode);
    }
}

bool SharingService::finishShare(int shareState, const std::string& error) {
    ResultHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state().open.empty()) return false;
        handler = std::move(state().open.front());
        state().open.pop_front();
    }
    // Called outside the lock because the handler may start another share, and the mutex can't be
    // locked twice by one thread.
    if (handler) handler(shareState, error);
    return true;
}

std::vector<SharingService::Share> SharingService::shares() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().shares;
}

size_t SharingService::openShares() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().open.size();
}

void SharingService::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Open shares are dropped without their handlers being called.
    state() = sharing_detail::State();
}

}  // namespace sim
