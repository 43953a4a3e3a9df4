/*
 * Holds one sign-in state behind a mutex: the record of calls, the delegate, and whether a flow is
 * open. A flow opened by signIn ends through completeSignIn or failSignIn, called directly or
 * reached from handleURL when a redirect arrives. Each of the two updates the state under the
 * lock, copies the delegate pointer and calls it after unlocking, so the delegate may call back
 * into the service.
 */
#include "sim/SignInService.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/URL.h"

namespace sim {

namespace signin_detail {
struct State {
    SignInService::Record record;
    SignInDelegate* delegate = nullptr;
    bool authenticated = false;
    bool flowOpen = false;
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

namespace signin_detail {
// Under the lock.
std::string redirectScheme() {
    // A scheme that was set wins over the one derived from the client identifier.
    if (!state().redirectScheme.empty()) return state().redirectScheme;
    const std::string& id = state().record.clientId;
    std::vector<std::string> parts;
    // "com.example.app" splits into three parts and becomes "app.example.com". The min turns a
    // missing dot into the end of the string, so the last part is taken and the next start ends
    // the loop. An empty identifier gives an empty scheme, which handleURL treats as matching
    // nothing.
    for (size_t start = 0; !id.empty() && start <= id.size();) {
        const size_t dot = std::min(id.find('.', start), id.size());
        parts.push_back(id.substr(start, dot - start));
        start = dot + 1;
    }
    std::string reversed;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) reversed += (reversed.empty() ? "" : ".") + *part;
    return reversed;
}

bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The percent-decoded value of `key` in the URL's query, if it is there.
std::optional<std::string> queryValue(const std::string& url, const std::string& key) {
    const size_t question = url.find('?');
    if (question == std::string::npos) return std::nullopt;
    // Cuts off the fragment: in "s:/?a=1#f" the count is 7 - 3 - 1 = 3, giving "a=1". With no '#'
    // the count is huge and substr stops at the end of the string.
    const std::string query = url.substr(question + 1, url.find('#', question) - question - 1);
    for (size_t start = 0; start <= query.size();) {
        const size_t amp = std::min(query.find('&', start), query.size());
        const std::string piece = query.substr(start, amp - start);
        const size_t eq = piece.find('=');
        // The key must match in full and has to be followed by '='; the first match wins.
        if (eq != std::string::npos && piece.compare(0, eq, key) == 0 && eq == key.size())
            return percentDecode(piece.substr(eq + 1));
        start = amp + 1;
    }
    return std::nullopt;
}
}  // namespace signin_detail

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
    // A flag, not a queue: a second call counts another flow, but one ending closes them both.
    state().flowOpen = true;
}

bool SignInService::handleURL(const std::string& url) {
    bool flowOpen = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string scheme = signin_detail::redirectScheme();
        const size_t colon = url.find(':');
        if (scheme.empty() || colon == std::string::npos || !signin_detail::sameLetters(url.substr(0, colon), scheme))
            return false;
        state().record.urlsHandled++;
        // Copied out so the lock is released before completeSignIn or failSignIn, which take it
        // themselves.
        flowOpen = state().flowOpen;
    }
    // The URL was for this service, so the answer is true, but with no open flow the delegate
    // hears nothing.
    if (!flowOpen) return true;
    if (auto token = signin_detail::queryValue(url, "id_token")) {
        completeSignIn(*token);
    } else {
        // A redirect with neither value fails with an empty error, which failSignIn replaces by
        // its default text.
        failSignIn(signin_detail::queryValue(url, "error").value_or(""));
    }
    return true;
}

void SignInService::setRedirectScheme(const std::string& scheme) {
    std::lock_guard<std::mutex> lock(mutex);
    state().redirectScheme = scheme;
}

std::string SignInService::redirectScheme() {
    std::lock_guard<std::mutex> lock(mutex);
    return signin_detail::redirectScheme();
}

bool SignInService::completeSignIn(const std::string& idToken) {
    SignInDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state().authenticated = true;
        state().flowOpen = false;
        target = state().delegate;
    }
    // The user already counts as signed in here; false only says that nobody was told.
    if (!target) return false;
    target->signInFinished(idToken, "");
    return true;
}

bool SignInService::failSignIn(const std::string& error) {
    SignInDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An earlier signed-in state is left as it was; a failed flow does not sign the user out.
        state().flowOpen = false;
        target = state().delegate;
    }
    if (!target) return false;
    // The delegate reads an empty error as success, so a failure must carry some text.
    target->signInFinished("", error.empty() ? std::string("The sign-in failed.") : error);
    return true;
}

SignInService::Record SignInService::record() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().record;
}

void SignInService::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Also forgets the delegate and the redirect scheme, so both must be set again.
    state() = signin_detail::State();
}

}  // namespace sim
