/*
 * Passes login, logout and session queries to the native user plug-in. Login and logout results
 * arrive later through UserWrapper, while the queries return their answer directly.
 */
#include "plugin/protocols/ProtocolUser.h"

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

ProtocolUser::~ProtocolUser() {
    PluginBridgeUtils::forget(this);
}

void ProtocolUser::configDeveloperInfo(const std::map<std::string, std::string>& info) {
    PluginBridgeUtils::sendDeveloperInfo(this, "InterfaceUser", info);
}

void ProtocolUser::login() {
    PluginBridgeUtils::invoke(this, "login");
}
void ProtocolUser::login(PluginCallback callback) {
    // Stored before the call, so a result delivered during it is not missed. Logout uses the same
    // slot and replaces a login callback still waiting.
    _callback = std::move(callback);
    login();
}
void ProtocolUser::logout() {
    PluginBridgeUtils::invoke(this, "logout");
}
void ProtocolUser::logout(PluginCallback callback) {
    _callback = std::move(callback);
    logout();
}
bool ProtocolUser::isLoggedIn() {
    return PluginBridgeUtils::invokeForBool(this, "isLoggedIn");
}
std::string ProtocolUser::getAccessToken() {
    return PluginBridgeUtils::invokeForString(this, "getAccessToken");
}
std::string ProtocolUser::getSessionID() {
    return PluginBridgeUtils::invokeForString(this, "getSessionID");
}

}  // namespace bolt::plugin
