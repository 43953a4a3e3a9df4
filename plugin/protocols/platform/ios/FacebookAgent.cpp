/*
 * Offers Facebook sign-in, sharing, requests and event logging by passing them to the user and
 * share plug-ins that AgentManager loads. The calls wrap their arguments in PluginParam objects
 * and go out by method name, or use the plug-in's own typed method. When the plug-in needed is
 * missing, a call does nothing and a query gives false or an empty string. Request callbacks are
 * kept in a list and found again by index.
 */
#include "plugin/protocols/FacebookAgent.h"

#include <new>

#include "bolt/foundation/RefPtr.h"
#include "plugin/protocols/AgentManager.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolUser.h"

namespace bolt::plugin {

namespace {

FacebookAgent* agentInstance = nullptr;

}  // namespace

FacebookAgent* FacebookAgent::create(const char* sdkVersion) {
    // The version text counts only on creation: if getInstance runs first, a later
    // getInstanceForScripts returns the same agent with the first text still in place.
    if (!agentInstance) {
        agentInstance = new (std::nothrow) FacebookAgent();
        // Must follow construction, since the constructor loads the user plug-in that receives the
        // version.
        if (agentInstance) agentInstance->setSDKVersion(sdkVersion);
    }
    return agentInstance;
}

FacebookAgent* FacebookAgent::getInstance() {
    return create("3.18.0/bolt-3.5");
}

FacebookAgent* FacebookAgent::getInstanceForScripts() {
    return create("3.18.0/bolt-lua-3.5");
}

void FacebookAgent::destroyInstance() {
    FacebookAgent* doomed = agentInstance;
    // Cleared before the delete, so code running during destruction does not get the dying agent
    // from the shared pointer.
    agentInstance = nullptr;
    delete doomed;
}

FacebookAgent::FacebookAgent() : _agentManager(AgentManager::getInstance()) {
    // The map is ordered by key, so PluginShare is loaded before PluginUser whatever the order
    // written here.
    std::map<std::string, std::string> conf{{"PluginUser", "UserFacebook"}, {"PluginShare", "ShareFacebook"}};
    if (_agentManager) _agentManager->init(conf);
}

FacebookAgent::~FacebookAgent() {
    while (!_requestCallbacks.empty()) _requestCallbacks.pop_back();
    // Takes down the whole shared manager, including plug-ins of other kinds loaded by other code.
    AgentManager::destroyInstance();
}

namespace {

// The plug-ins held for the agent's call on them: the result functions a call runs may unload them.
RefPtr<ProtocolUser> userOf(AgentManager* manager) {
    return manager ? manager->getUserPlugin() : nullptr;
}
RefPtr<ProtocolShare> shareOf(AgentManager* manager) {
    return manager ? manager->getSharePlugin() : nullptr;
}

// A call by name on the user plug-in with the given parameters, no result.
void call(const RefPtr<ProtocolUser>& user, const char* name, std::vector<PluginParam*> params) {
    if (user) user->callFuncWithParam(name, std::move(params));
}

std::string callString(const RefPtr<ProtocolUser>& user, const char* name) {
    // A missing plug-in and an empty answer both come back as an empty string, so callers cannot
    // tell them apart.
    return user ? user->callStringFuncWithParam(name, std::vector<PluginParam*>{}) : std::string();
}

}  // namespace

void FacebookAgent::login(PluginCallback callback) {
    if (auto user = userOf(_agentManager)) user->login(std::move(callback));
}

void FacebookAgent::login(std::string& permissions, PluginCallback callback) {
    auto user = userOf(_agentManager);
    if (!user) return;
    // Stored before the call, so that a result arriving while the call still runs finds this
    // callback and not the previous one.
    user->setCallback(std::move(callback));
    // The parameter lives on the stack and the call receives its address, so it is valid only
    // until this method returns.
    PluginParam text(permissions.c_str());
    call(user, "loginWithPermission", {&text});
}

void FacebookAgent::logout() {
    if (auto user = userOf(_agentManager)) user->logout();
}

bool FacebookAgent::isLoggedIn() {
    auto user = userOf(_agentManager);
    return user && user->isLoggedIn();
}

std::string FacebookAgent::getAccessToken() {
    return callString(userOf(_agentManager), "getAccessToken");
}

std::string FacebookAgent::getPermissionList() {
    return callString(userOf(_agentManager), "getPermissionList");
}

std::string FacebookAgent::getUserID() {
    return callString(userOf(_agentManager), "getUserID");
}

std::string FacebookAgent::getSDKVersion() {
    return callString(userOf(_agentManager), "getSDKVersion");
}

void FacebookAgent::setSDKVersion(std::string version) {
    PluginParam text(version.c_str());
    call(userOf(_agentManager), "setSDKVersion", {&text});
}

void FacebookAgent::api(std::string& path, int method, FBInfo& params, PluginCallback callback) {
    auto user = userOf(_agentManager);
    // Leaves before the callback is stored, so without a user plug-in it is dropped and takes up
    // no index.
    if (!user) return;
    _requestCallbacks.push_back(std::move(callback));
    PluginParam pathParam(path.c_str());
    PluginParam methodParam(method);
    PluginParam paramsParam(params);
    // The index travels with the request so the answer can be matched to its callback through
    // requestCallbackAt. The first request makes the list size 1 and sends 0; the third sends 2.
    PluginParam indexParam(static_cast<int>(_requestCallbacks.size() - 1));
    call(user, "api", {&pathParam, &methodParam, &paramsParam, &indexParam});
}

void FacebookAgent::activateApp() {
    call(userOf(_agentManager), "activateApp", {});
}

void FacebookAgent::logEvent(std::string& eventName) {
    PluginParam name(eventName.c_str());
    call(userOf(_agentManager), "logEventWithName", {&name});
}

void FacebookAgent::logEvent(std::string& eventName, float valueToSum) {
    PluginParam name(eventName.c_str());
    PluginParam value(valueToSum);
    // This form and the one with a dictionary use the same name and the same number of parameters;
    // only the kind of the second, float or dictionary, tells them apart.
    call(userOf(_agentManager), "logEvent", {&name, &value});
}

void FacebookAgent::logEvent(std::string& eventName, FBInfo& parameters) {
    PluginParam name(eventName.c_str());
    PluginParam params(parameters);
    call(userOf(_agentManager), "logEvent", {&name, &params});
}

void FacebookAgent::logEvent(std::string& eventName, float valueToSum, FBInfo& parameters) {
    PluginParam name(eventName.c_str());
    PluginParam value(valueToSum);
    PluginParam params(parameters);
    // The order is fixed as name, value, dictionary, because parameters are passed by position.
    call(userOf(_agentManager), "logEvent", {&name, &value, &params});
}

void FacebookAgent::logPurchase(float amount, std::string& currency, FBInfo& parameters) {
    PluginParam amountParam(amount);
    PluginParam currencyParam(currency.c_str());
    PluginParam params(parameters);
    call(userOf(_agentManager), "logPurchase", {&amountParam, &currencyParam, &params});
}

void FacebookAgent::share(FBInfo& info, PluginCallback callback) {
    if (auto share = shareOf(_agentManager)) share->share(info, std::move(callback));
}

namespace {
// The share plug-in's dialogs: the callback is stored first, then the info goes as one dictionary.
void shareDialog(const RefPtr<ProtocolShare>& share, const char* name, const FacebookAgent::FBInfo& info,
                 PluginCallback callback) {
    if (!share) return;
    // Replaces the callback of any earlier share or dialog, as the plug-in holds one at a time.
    share->setCallback(std::move(callback));
    PluginParam param(info);
    share->callFuncWithParam(name, std::vector<PluginParam*>{&param});
}
}  // namespace

void FacebookAgent::dialog(FBInfo& info, PluginCallback callback) {
    shareDialog(shareOf(_agentManager), "dialog", info, std::move(callback));
}

void FacebookAgent::webDialog(FBInfo& info, PluginCallback callback) {
    shareDialog(shareOf(_agentManager), "webDialog", info, std::move(callback));
}

void FacebookAgent::appRequest(FBInfo& info, PluginCallback callback) {
    shareDialog(shareOf(_agentManager), "appRequest", info, std::move(callback));
}

bool FacebookAgent::canPresentDialogWithParams(FBInfo& info) {
    auto share = shareOf(_agentManager);
    // No share plug-in reads as a dialog that cannot be shown.
    if (!share) return false;
    PluginParam param(info);
    return share->callBoolFuncWithParam("canPresentDialogWithParams", std::vector<PluginParam*>{&param});
}

PluginCallback FacebookAgent::requestCallbackAt(int index) const {
    // An index outside the list gives an empty callback, so test the result before calling it.
    if (index < 0 || static_cast<size_t>(index) >= _requestCallbacks.size()) return {};
    // Returns a copy and leaves the entry in place, so the indexes of other requests do not shift.
    return _requestCallbacks[static_cast<size_t>(index)];
}

}  // namespace bolt::plugin
