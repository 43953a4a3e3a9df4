#include "sim/SocialSdk.h"

#include <deque>
#include <mutex>

namespace sim {

namespace social_detail {
struct State {
    int launches = 0;
    int activations = 0;
    int logOuts = 0;
    std::string urlScheme;
    std::optional<std::string> token;
    std::set<int> unavailableModes;
    std::vector<SocialSdk::LoginRequest> requests;
    std::deque<SocialSdk::LoginCompletion> open;
    std::vector<SocialSdk::ShownDialog> dialogs;
    std::set<SocialSdk::DialogKind> unpresentable;
    std::string version = "4.0";
    std::vector<SocialSdk::GraphRequest> graphRequests;
    std::deque<SocialSdk::GraphCompletion> openGraphRequests;
    std::vector<SocialSdk::AppEvent> events;
    std::deque<std::pair<SocialSdk::OpenDialog, SocialSdk::DialogCompletion>> openDialogs;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}

// Takes the oldest entry of one of the queues of open logins, dialogs and graph requests; false
// when it is empty. The caller runs the completion outside the lock: it may open the next one.
template <typename T>
bool takeOldest(std::deque<T> State::*queue, T& out) {
    std::lock_guard<std::mutex> lock(mutex);
    auto& open = state().*queue;
    if (open.empty()) return false;
    out = std::move(open.front());
    open.pop_front();
    return true;
}

bool takeOpenLogin(SocialSdk::LoginCompletion& completion) {
    return takeOldest(&State::open, completion);
}
}  // namespace social_detail

using social_detail::mutex;
using social_detail::state;

void SocialSdk::LoginManager::logOut() {
    std::lock_guard<std::mutex> lock(mutex);
    state().token.reset();
    state().logOuts++;
}

void SocialSdk::LoginManager::logIn(const std::vector<std::string>& permissions, const void* fromController,
                                    LoginCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    state().requests.push_back(LoginRequest{permissions, fromController});
    state().open.push_back(std::move(completion));
}

bool SocialSdk::ShareDialog::canShow() const {
    std::lock_guard<std::mutex> lock(mutex);
    return state().unavailableModes.count(_mode) == 0;
}

bool SocialSdk::ShareDialog::show() {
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
    state().openDialogs.emplace_back(OpenDialog{kind, std::move(contents)}, std::move(completion));
}

void SocialSdk::setUnpresentableDialogs(const std::set<DialogKind>& kinds) {
    std::lock_guard<std::mutex> lock(mutex);
    state().unpresentable = kinds;
}

bool SocialSdk::finishDialog(const DialogOutcome& outcome) {
    std::pair<OpenDialog, DialogCompletion> dialog{OpenDialog{DialogKind::Feed, NativeValue()}, nullptr};
    if (!social_detail::takeOldest(&social_detail::State::openDialogs, dialog)) return false;
    if (dialog.second) dialog.second(outcome);
    return true;
}

SocialSdk::DialogOutcome SocialSdk::posted(const std::string& postId) {
    DialogOutcome outcome;
    outcome.results = NativeValue::fromDictionary(
        {{"completionGesture", NativeValue::fromString("post")}, {"postId", NativeValue::fromString(postId)}});
    outcome.completed = true;
    outcome.url = "fbconnect://success?post_id=" + postId;
    return outcome;
}

SocialSdk::DialogOutcome SocialSdk::closed() {
    DialogOutcome outcome;
    outcome.results = NativeValue::fromDictionary({{"completionGesture", NativeValue::fromString("cancel")}});
    return outcome;
}

SocialSdk::DialogOutcome SocialSdk::completedWithURL(const std::string& url) {
    DialogOutcome outcome;
    outcome.results = NativeValue::fromDictionary({});
    outcome.completed = true;
    outcome.url = url;
    return outcome;
}

SocialSdk::DialogOutcome SocialSdk::failed(int code, const std::string& description) {
    DialogOutcome outcome;
    outcome.error = DialogError{code, description};
    return outcome;
}

void SocialSdk::startGraphRequest(GraphRequest request, GraphCompletion completion) {
    std::lock_guard<std::mutex> lock(mutex);
    state().graphRequests.push_back(std::move(request));
    state().openGraphRequests.push_back(std::move(completion));
}

namespace social_detail {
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
    state().events.push_back(AppEvent{name, valueToSum, "", parameters});
}

void SocialSdk::logPurchase(double amount, const std::string& currency, const NativeValue& parameters) {
    std::lock_guard<std::mutex> lock(mutex);
    state().events.push_back(AppEvent{"purchase", amount, currency, parameters});
}

std::vector<SocialSdk::AppEvent> SocialSdk::appEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().events;
}

std::vector<SocialSdk::OpenDialog> SocialSdk::openDialogs() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<OpenDialog> open;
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
    LoginCompletion completion;
    if (!social_detail::takeOpenLogin(completion)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state().token = token;
    }
    if (completion) completion(LoginResult{false, token, userId}, "");
    return true;
}

bool SocialSdk::cancelLogin() {
    LoginCompletion completion;
    if (!social_detail::takeOpenLogin(completion)) return false;
    if (completion) completion(LoginResult{true, "", ""}, "");
    return true;
}

bool SocialSdk::failLogin(const std::string& error) {
    LoginCompletion completion;
    if (!social_detail::takeOpenLogin(completion)) return false;
    if (completion) completion(LoginResult{}, error.empty() ? std::string("The login failed.") : error);
    return true;
}

void SocialSdk::setCurrentAccessToken(const std::optional<std::string>& token) {
    std::lock_guard<std::mutex> lock(mutex);
    state().token = token;
}

void SocialSdk::setUnavailableDialogModes(const std::set<int>& modes) {
    std::lock_guard<std::mutex> lock(mutex);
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
    return state().open.size();
}

std::vector<SocialSdk::ShownDialog> SocialSdk::shownDialogs() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().dialogs;
}

void SocialSdk::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    state() = social_detail::State();
}

}  // namespace sim
