/*
 * Imitates a social network SDK with two generations of login, plus dialogs, graph requests and
 * app events, in one mutex-guarded state. A call that expects an answer puts its completion in a
 * queue, and a finishing call later takes the oldest entry and answers it. Both login generations
 * share one queue and one access token; the older one also has an active session, whose state
 * changes go through moveSession. Completions and handlers run with the lock released, because
 * they may call the SDK again. Separate lists keep what was asked for after it has been answered.
 */
#include "sim/SocialSdk.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace sim {

namespace social_detail {
// The older generation's session.
struct Session {
    // Changed by moveSession alone, which keeps the token and the handler's calls in step with it.
    SocialSdk::SessionState state = SocialSdk::SessionState::Created;
    // What was asked for at opening, later extended by grantPermissions.
    std::vector<std::string> permissions;
    // Empty unless the session is open: completeLogin fills it just before the opening, and
    // moveSession clears it on a move to a closed state.
    std::string token;
    std::string userId;
    SocialSdk::SessionStateHandler handler;
};

// An extended token still means an open session; code that compared with Open alone would lose the
// session after extendSessionToken.
bool isOpen(SocialSdk::SessionState state) {
    return state == SocialSdk::SessionState::Open || state == SocialSdk::SessionState::OpenTokenExtended;
}

// An open login: the login manager's (a completion) or a session's.
struct PendingLogin {
    // A set session decides how the login is reported; the completion is used only when there is
    // none.
    SocialSdk::LoginCompletion completion;
    std::shared_ptr<Session> session;
};

struct PermissionRequest {
    std::vector<std::string> permissions;
    SocialSdk::PermissionsCompletion completion;
};

struct State {
    int launches = 0;
    int activations = 0;
    int logOuts = 0;
    std::string urlScheme;
    // Shared by both login generations. It is separate from the session's own token, so code that
    // changes one has to consider the other.
    std::optional<std::string> token;
    std::set<int> unavailableModes;
    // Grows with each login asked for and is not shortened when one ends; `open` holds those still
    // waiting.
    std::vector<SocialSdk::LoginRequest> requests;
    std::deque<PendingLogin> open;
    std::shared_ptr<Session> session;
    std::deque<PermissionRequest> permissionRequests;
    // While set, profile requests fail with it, even with an open session.
    std::optional<SocialSdk::SessionError> profileError;
    std::vector<SocialSdk::ShownDialog> dialogs;
    std::set<SocialSdk::DialogKind> unpresentable;
    std::string version = "4.0";
    std::vector<SocialSdk::GraphRequest> graphRequests;
    // One completion per unanswered request, in the order of graphRequests. That list keeps
    // answered requests too, so the two sizes differ once one has ended.
    std::deque<SocialSdk::GraphCompletion> openGraphRequests;
    std::vector<SocialSdk::AppEvent> events;
    std::deque<std::pair<SocialSdk::OpenDialog, SocialSdk::DialogCompletion>> openDialogs;
};
std::mutex mutex;
State& state() {
    // Built on first use, so a call made during another file's static initialization still finds
    // it ready.
    static State s;
    return s;
}

// Takes the oldest entry of one of the queues of open logins, dialogs and graph requests; false
// when it is empty. The caller runs the completion outside the lock: it may open the next one.
template <typename T>
bool takeOldest(std::deque<T> State::*queue, T& out) {
    std::lock_guard<std::mutex> lock(mutex);
    // The member pointer picks the queue, so the same locking and order serve logins, dialogs,
    // graph requests and permission requests.
    auto& open = state().*queue;
    if (open.empty()) return false;
    out = std::move(open.front());
    open.pop_front();
    return true;
}

bool takeOpenLogin(PendingLogin& login) {
    return takeOldest(&State::open, login);
}

// Forgets the open logins of a session (under the lock).
void dropLoginsOf(const std::shared_ptr<Session>& session) {
    auto& open = state().open;
    for (auto it = open.begin(); it != open.end();) {
        // The null check spares the login manager's entries, which have no session. erase returns
        // the next entry, so the loop steps forward only when nothing was removed. Dropped logins
        // are not reported to anyone.
        it = it->session && it->session == session ? open.erase(it) : it + 1;
    }
}

// Moves a session to `to`; its handler hears of it while the session is the active one. Called
// outside the lock: the handler may call the SDK again.
void moveSession(const std::shared_ptr<Session>& session, SocialSdk::SessionState to,
                 const std::optional<SocialSdk::SessionError>& error) {
    SocialSdk::SessionStateHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        session->state = to;
        // Opening keeps the token, which the caller must have stored beforehand; closing wipes it.
        if (!isOpen(to)) session->token.clear();
        // Copied under the lock and called after it. A session that has been replaced still
        // changes state, but its handler stays silent.
        if (state().session == session) handler = session->handler;
    }
    if (handler) handler(to, error);
}

// The active session when it is open, else none (under the lock).
std::shared_ptr<Session> openSession() {
    const auto& session = state().session;
    return session && isOpen(session->state) ? session : nullptr;
}
}  // namespace social_detail

using social_detail::mutex;
using social_detail::state;

void SocialSdk::LoginManager::logOut() {
    std::lock_guard<std::mutex> lock(mutex);
    // Clears the shared token only; the older generation's session, if there is one, keeps its
    // state and its own token.
    state().token.reset();
    state().logOuts++;
}

void SocialSdk::LoginManager::logIn(const std::vector<std::string>& permissions, const void* fromController,
                                    LoginCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    state().requests.push_back(LoginRequest{permissions, fromController, true});
    // The null session marks this as the login manager's, so its end is reported through the
    // completion.
    state().open.push_back(social_detail::PendingLogin{std::move(completion), nullptr});
}

void SocialSdk::openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                                  SessionStateHandler handler) {
    // Prepared before locking, as no other thread can see the session yet.
    auto session = std::make_shared<social_detail::Session>();
    session->permissions = readPermissions;
    session->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(mutex);
    // Without this, the next finished login would go to the replaced session instead of the new
    // one.
    if (state().session) social_detail::dropLoginsOf(state().session);
    state().session = session;
    state().requests.push_back(LoginRequest{readPermissions, nullptr, allowLoginUI});
    state().open.push_back(social_detail::PendingLogin{nullptr, session});
}

SocialSdk::SessionState SocialSdk::activeSessionState() {
    std::lock_guard<std::mutex> lock(mutex);
    // No session and a session still waiting for its login both read as Created.
    return state().session ? state().session->state : SessionState::Created;
}

bool SocialSdk::isActiveSessionOpen() {
    std::lock_guard<std::mutex> lock(mutex);
    return social_detail::openSession() != nullptr;
}

std::optional<std::vector<std::string>> SocialSdk::activeSessionPermissions() {
    std::lock_guard<std::mutex> lock(mutex);
    auto session = social_detail::openSession();
    if (!session) return std::nullopt;
    return session->permissions;
}

std::string SocialSdk::activeSessionToken() {
    std::lock_guard<std::mutex> lock(mutex);
    // Empty both without a session and with one that is not open.
    return state().session ? state().session->token : std::string();
}

void SocialSdk::closeActiveSessionAndClearToken() {
    std::shared_ptr<social_detail::Session> closing;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted even when there is no session to close, as is the clearing of the shared token.
        state().logOuts++;
        state().token.reset();
        auto& session = state().session;
        // A session that is already closed is not moved again, so its handler is not told twice.
        // One still waiting for its login does get closed.
        if (session && session->state != SessionState::Closed && session->state != SessionState::ClosedLoginFailed) {
            // Removes the waiting login, so a later completeLogin can't reopen the closed session.
            social_detail::dropLoginsOf(session);
            closing = session;
        }
    }
    // moveSession takes the lock itself, so this has to come after the block. The closed session
    // remains the active one and reads as Closed.
    if (closing) social_detail::moveSession(closing, SessionState::Closed, std::nullopt);
}

void SocialSdk::requestNewReadPermissions(const std::vector<std::string>& permissions,
                                          PermissionsCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    // Nothing is granted yet; the request waits for grantPermissions or refusePermissions.
    state().permissionRequests.push_back(social_detail::PermissionRequest{permissions, std::move(completion)});
}

void SocialSdk::startProfileRequest(
    std::function<void(const NativeValue& result, const std::optional<SessionError>& error)> completion) {
    // Answers before returning, unlike the queued requests: either the result is filled or the
    // error is set.
    NativeValue result;
    std::optional<SessionError> error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Checked first, so a set error overrides an open session.
        if (state().profileError) {
            error = state().profileError;
        } else if (auto session = social_detail::openSession()) {
            // The id is the one completeLogin stored in the session.
            result = NativeValue::fromDictionary({{"id", NativeValue::fromString(session->userId)}});
        } else {
            error = SessionError{2, "No session is open to ask for the player's profile."};
        }
    }
    if (completion) completion(result, error);
}

bool SocialSdk::ShareDialog::canShow() const {
    std::lock_guard<std::mutex> lock(mutex);
    return state().unavailableModes.count(_mode) == 0;
}

bool SocialSdk::ShareDialog::show() {
    // Must come before the lock, since canShow locks the same mutex. A dialog that can't be shown
    // leaves no record.
    if (!canShow()) return false;
    std::lock_guard<std::mutex> lock(mutex);
    state().dialogs.push_back(ShownDialog{_content, _fromController, _mode});
    return true;
}

std::string SocialSdk::sdkVersion() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().version;
}

void SocialSdk::setSdkVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(mutex);
    state().version = version;
}

bool SocialSdk::canPresentDialog(DialogKind kind) {
    std::lock_guard<std::mutex> lock(mutex);
    return state().unpresentable.count(kind) == 0;
}

void SocialSdk::presentDialog(DialogKind kind, NativeValue contents, DialogCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    // Contents and completion share one entry, so an outcome always reaches the dialog it was
    // taken for. The unpresentable kinds aren't consulted here; canPresentDialog answers for them.
    state().openDialogs.emplace_back(OpenDialog{kind, std::move(contents)}, std::move(completion));
}

void SocialSdk::setUnpresentableDialogs(const std::set<DialogKind>& kinds) {
    std::lock_guard<std::mutex> lock(mutex);
    state().unpresentable = kinds;
}

bool SocialSdk::finishDialog(const DialogOutcome& outcome) {
    // The pair needs some initial value; takeOldest overwrites it, so the Feed kind has no
    // meaning.
    std::pair<OpenDialog, DialogCompletion> dialog{OpenDialog{DialogKind::Feed, NativeValue()}, nullptr};
    if (!social_detail::takeOldest(&social_detail::State::openDialogs, dialog)) return false;
    if (dialog.second) dialog.second(outcome);
    return true;
}

// Describes a post in both forms at once: posted("7") gives a results dictionary with postId "7"
// and a URL ending in "post_id=7".
SocialSdk::DialogOutcome SocialSdk::posted(const std::string& postId) {
    DialogOutcome outcome;
    outcome.results = NativeValue::fromDictionary(
        {{"completionGesture", NativeValue::fromString("post")}, {"postId", NativeValue::fromString(postId)}});
    outcome.completed = true;
    outcome.url = "fbconnect://success?post_id=" + postId;
    return outcome;
}

// The cancel gesture in the results is what marks this outcome; the other fields keep their
// defaults.
SocialSdk::DialogOutcome SocialSdk::closed() {
    DialogOutcome outcome;
    outcome.results = NativeValue::fromDictionary({{"completionGesture", NativeValue::fromString("cancel")}});
    return outcome;
}

SocialSdk::DialogOutcome SocialSdk::completedWithURL(const std::string& url) {
    DialogOutcome outcome;
    // An empty dictionary, not a null value: the outcome carries its information in the URL and
    // names no gesture.
    outcome.results = NativeValue::fromDictionary({});
    outcome.completed = true;
    outcome.url = url;
    return outcome;
}

SocialSdk::DialogOutcome SocialSdk::failed(int code, const std::string& description) {
    DialogOutcome outcome;
    // Sets the error alone, leaving the results and the completion flag at their defaults.
    outcome.error = DialogError{code, description};
    return outcome;
}

void SocialSdk::startGraphRequest(GraphRequest request, GraphCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    state().graphRequests.push_back(std::move(request));
    // Pushed under the same lock as the request, so two threads can't mix up the order of requests
    // and completions.
    state().openGraphRequests.push_back(std::move(completion));
}

namespace social_detail {
// Shared ending for success and failure. The request counts as ended even when its completion is
// empty; false means none was open.
bool endGraphRequest(const NativeValue& result, const std::optional<SocialSdk::DialogError>& error) {
    SocialSdk::GraphCompletion completion;
    if (!takeOldest(&State::openGraphRequests, completion)) return false;
    if (completion) completion(result, error);
    return true;
}
}  // namespace social_detail

bool SocialSdk::finishGraphRequest(const NativeValue& result) {
    return social_detail::endGraphRequest(result, std::nullopt);
}

bool SocialSdk::failGraphRequest(int code, const std::string& description) {
    return social_detail::endGraphRequest(NativeValue(), DialogError{code, description});
}

std::vector<SocialSdk::GraphRequest> SocialSdk::graphRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().graphRequests;
}

void SocialSdk::logAppEvent(const std::string& name, std::optional<double> valueToSum, const NativeValue& parameters) {
    std::lock_guard<std::mutex> lock(mutex);
    // The empty third field is the currency, which logPurchase fills.
    state().events.push_back(AppEvent{name, valueToSum, "", parameters});
}

void SocialSdk::logPurchase(double amount, const std::string& currency, const NativeValue& parameters) {
    std::lock_guard<std::mutex> lock(mutex);
    // A purchase is kept among the ordinary events under a fixed name, with the amount as its
    // value to sum.
    state().events.push_back(AppEvent{"purchase", amount, currency, parameters});
}

std::vector<SocialSdk::AppEvent> SocialSdk::appEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().events;
}

std::vector<SocialSdk::OpenDialog> SocialSdk::openDialogs() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<OpenDialog> open;
    // Copies what was presented and leaves the completions in the queue, so looking at the dialogs
    // doesn't finish them.
    for (const auto& entry : state().openDialogs) open.push_back(entry.first);
    return open;
}

void SocialSdk::applicationDidFinishLaunching(const NativeValue&) {
    std::lock_guard<std::mutex> lock(mutex);
    state().launches++;
}

void SocialSdk::activateApp() {
    std::lock_guard<std::mutex> lock(mutex);
    state().activations++;
}

// Leaves the activation count alone; activateApp is what adds to it.
void SocialSdk::applicationDidBecomeActive() {}

bool SocialSdk::openURL(const std::string& url, const NativeValue&) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string& scheme = state().urlScheme;
    return !scheme.empty() && url.compare(0, scheme.size() + 1, scheme + ":") == 0;
}

void SocialSdk::setURLScheme(const std::string& scheme) {
    std::lock_guard<std::mutex> lock(mutex);
    state().urlScheme = scheme;
}

std::optional<std::string> SocialSdk::currentAccessToken() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().token;
}

bool SocialSdk::completeLogin(const std::string& token, const std::string& userId) {
    social_detail::PendingLogin login;
    if (!social_detail::takeOpenLogin(login)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Tokens are stored before anyone is told, so a handler or completion that asks for the
        // current token gets the new one.
        state().token = token;
        if (login.session) {
            login.session->token = token;
            login.session->userId = userId;
        }
    }
    // A session's handler hears of the opening from moveSession; the login manager's completion
    // gets a result with the cancelled flag false and an empty error.
    if (login.session) social_detail::moveSession(login.session, SessionState::Open, std::nullopt);
    else if (login.completion) login.completion(LoginResult{false, token, userId}, "");
    return true;
}

bool SocialSdk::cancelLogin() {
    social_detail::PendingLogin login;
    if (!social_detail::takeOpenLogin(login)) return false;
    // The two generations report a cancel differently: a session fails with an error of the
    // UserCancelled category, while the login manager gets a cancelled result and no error text.
    // The shared token isn't touched.
    if (login.session) social_detail::moveSession(login.session, SessionState::ClosedLoginFailed, cancelledLoginError());
    else if (login.completion) login.completion(LoginResult{true, "", ""}, "");
    return true;
}

bool SocialSdk::failLogin(const std::string& error) {
    SessionError failure;
    failure.code = 2;
    failure.description = error.empty() ? std::string("The login failed.") : error;
    // A given text is also nested as body, error, message, for callers that read the parsed
    // response. The default text gets no such response.
    if (!error.empty()) {
        failure.parsedResponse = NativeValue::fromDictionary(
            {{"body", NativeValue::fromDictionary(
                          {{"error", NativeValue::fromDictionary({{"message", NativeValue::fromString(error)}})}})}});
    }
    return failLogin(failure);
}

bool SocialSdk::failLogin(const SessionError& error) {
    social_detail::PendingLogin login;
    if (!social_detail::takeOpenLogin(login)) return false;
    if (login.session) {
        social_detail::moveSession(login.session, SessionState::ClosedLoginFailed, error);
    } else if (login.completion) {
        // A completion also gets an empty text on success and on cancel, so a failure without a
        // description is given one. A session receives the error unchanged.
        login.completion(LoginResult{}, error.description.empty() ? std::string("The login failed.") : error.description);
    }
    return true;
}

bool SocialSdk::failSession(const SessionError& error) {
    std::shared_ptr<social_detail::Session> session;
    {
        std::lock_guard<std::mutex> lock(mutex);
        session = social_detail::openSession();
    }
    if (!session) return false;
    // Ends a session that was already open, hence Closed and not ClosedLoginFailed. A session
    // still waiting for its login is refused above; failLogin is for that.
    social_detail::moveSession(session, SessionState::Closed, error);
    return true;
}

bool SocialSdk::extendSessionToken(const std::string& token) {
    std::shared_ptr<social_detail::Session> session;
    {
        std::lock_guard<std::mutex> lock(mutex);
        session = social_detail::openSession();
        if (!session) return false;
        // Both copies change together, so activeSessionToken and currentAccessToken agree.
        session->token = token;
        state().token = token;
    }
    // The handler hears of each extension, even when the session was already in this state.
    social_detail::moveSession(session, SessionState::OpenTokenExtended, std::nullopt);
    return true;
}

bool SocialSdk::grantPermissions() {
    social_detail::PermissionRequest request;
    if (!social_detail::takeOldest(&social_detail::State::permissionRequests, request)) return false;
    bool granted = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto session = social_detail::openSession()) {
            for (const auto& name : request.permissions) {
                auto& held = session->permissions;
                // Adds only what is new: holding "a" and granting "a" and "b" leaves "a", "b",
                // with no duplicate.
                if (std::find(held.begin(), held.end(), name) == held.end()) held.push_back(name);
            }
            granted = true;
        }
    }
    // The return value says that a request was taken, not that it was granted; without an open
    // session the completion gets an error and the answer is still true.
    if (!request.completion) return true;
    if (granted) request.completion(std::nullopt);
    else request.completion(SessionError{2, "No session is open to grant permissions to."});
    return true;
}

bool SocialSdk::refusePermissions(const SessionError& error) {
    social_detail::PermissionRequest request;
    if (!social_detail::takeOldest(&social_detail::State::permissionRequests, request)) return false;
    // The session and its permissions stay as they were; a refusal reaches just the completion.
    if (request.completion) request.completion(error);
    return true;
}

size_t SocialSdk::openPermissionRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().permissionRequests.size();
}

void SocialSdk::setProfileError(const std::optional<SessionError>& error) {
    std::lock_guard<std::mutex> lock(mutex);
    // Stays in force for later profile requests until it is replaced; an empty value lifts it.
    state().profileError = error;
}

SocialSdk::SessionError SocialSdk::cancelledLoginError() {
    // Has the same code as invalidSessionError, so callers tell the two apart by category.
    return SessionError{2, "The player cancelled the login.", ErrorCategory::UserCancelled};
}

SocialSdk::SessionError SocialSdk::invalidSessionError() {
    return SessionError{2, "The session is no longer valid.", ErrorCategory::ReopenSession};
}

void SocialSdk::setCurrentAccessToken(const std::optional<std::string>& token) {
    std::lock_guard<std::mutex> lock(mutex);
    // Changes the shared token alone, with no login finished and no session or handler involved.
    state().token = token;
}

void SocialSdk::setUnavailableDialogModes(const std::set<int>& modes) {
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces the whole set, so an empty one makes each mode available again.
    state().unavailableModes = modes;
}

int SocialSdk::launches() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().launches;
}

int SocialSdk::activations() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().activations;
}

int SocialSdk::logOuts() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().logOuts;
}

std::vector<SocialSdk::LoginRequest> SocialSdk::loginRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().requests;
}

size_t SocialSdk::openLogins() {
    std::lock_guard<std::mutex> lock(mutex);
    // Counts logins still waiting, from both generations; loginRequests also includes those
    // finished or dropped.
    return state().open.size();
}

std::vector<SocialSdk::ShownDialog> SocialSdk::shownDialogs() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().dialogs;
}

void SocialSdk::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Waiting logins, dialogs and requests vanish without their completions being called, and the
    // version returns to its default.
    state() = social_detail::State();
}

}  // namespace sim
