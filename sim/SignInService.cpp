#include "sim/SignInService.h"

#include <mutex>

namespace sim {

namespace signin_detail {
struct State {
    SignInService::Record record;
    SignInDelegate* delegate = nullptr;
    bool authenticated = false;
    std::string redirectScheme;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}
}  // namespace signin_detail

using signin_detail::mutex;
using signin_detail::state;

void SignInService::setClientId(const std::string& clientId) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.clientId = clientId;
}

void SignInService::setShouldFetchBasicProfile(bool fetch) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.fetchesBasicProfile = fetch;
}

void SignInService::setDelegate(SignInDelegate* delegate) {
    std::lock_guard<std::mutex> lock(mutex);
    state().delegate = delegate;
}

void SignInService::setPresentingController(const void* controller) {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.presentingController = controller;
}

bool SignInService::hasAuthenticatedUser() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().authenticated;
}

void SignInService::signOut() {
    std::lock_guard<std::mutex> lock(mutex);
    state().authenticated = false;
    state().record.signOuts++;
}

void SignInService::signIn() {
    std::lock_guard<std::mutex> lock(mutex);
    state().record.flowsStarted++;
}

bool SignInService::handleURL(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string& scheme = state().redirectScheme;
    const bool mine = !scheme.empty() && url.compare(0, scheme.size() + 1, scheme + ":") == 0;
    if (mine) state().record.urlsHandled++;
    return mine;
}

void SignInService::setRedirectScheme(const std::string& scheme) {
    std::lock_guard<std::mutex> lock(mutex);
    state().redirectScheme = scheme;
}

bool SignInService::completeSignIn(const std::string& idToken) {
    SignInDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state().authenticated = true;
        target = state().delegate;
    }
    if (!target) return false;
    target->signInFinished(idToken, "");
    return true;
}

bool SignInService::failSignIn(const std::string& error) {
    SignInDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        target = state().delegate;
    }
    if (!target) return false;
    target->signInFinished("", error.empty() ? std::string("The sign-in failed.") : error);
    return true;
}

SignInService::Record SignInService::record() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().record;
}

void SignInService::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    state() = signin_detail::State();
}

}  // namespace sim
