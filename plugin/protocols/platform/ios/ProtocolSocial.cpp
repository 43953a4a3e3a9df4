/*
 * Passes scores, leaderboards and achievements to the native social plug-in. The overloads with a
 * callback store it and then run the plain overload; SocialWrapper later gives the result to the
 * listener, or to that callback when there is no listener.
 */
#include "plugin/protocols/ProtocolSocial.h"

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

ProtocolSocial::~ProtocolSocial() {
    PluginBridgeUtils::forget(this);
}

void ProtocolSocial::configDeveloperInfo(const std::map<std::string, std::string>& info) {
    PluginBridgeUtils::sendDeveloperInfo(this, "InterfaceSocial", info);
}

void ProtocolSocial::submitScore(const char* leaderboardId, int64_t score) {
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceSocial")) {
        // A null leaderboard id is sent as an empty string, and the score stays 64 bits wide.
        object->perform("submitScore:withScore:",
                        {NativeValue::fromString(leaderboardId ? leaderboardId : ""), NativeValue::fromLongLong(score)});
    }
}

void ProtocolSocial::submitScore(const char* leaderboardId, int64_t score, PluginCallback callback) {
    // One slot serves scores and achievements, so a later request replaces the callback of an
    // earlier one.
    _callback = std::move(callback);
    submitScore(leaderboardId, score);
}

void ProtocolSocial::showLeaderboard(const char* leaderboardId) {
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceSocial"))
        object->perform("showLeaderboard:", {NativeValue::fromString(leaderboardId ? leaderboardId : "")});
}

void ProtocolSocial::unlockAchievement(const std::map<std::string, std::string>& info) {
    if (info.empty()) {
        PluginBridgeUtils::log("The achievement info is empty!");
        return;
    }
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceSocial"))
        object->perform("unlockAchievement:", {PluginBridgeUtils::toNativeDictionary(&info)});
}

void ProtocolSocial::unlockAchievement(const std::map<std::string, std::string>& info, PluginCallback callback) {
    // Checked before storing, so a rejected request leaves the earlier callback in place. The
    // plain overload's own check comes too late for that.
    if (info.empty()) {
        PluginBridgeUtils::log("The achievement info is empty!");
        return;
    }
    _callback = std::move(callback);
    unlockAchievement(info);
}

void ProtocolSocial::showAchievements() {
    PluginBridgeUtils::invoke(this, "showAchievements");
}

}  // namespace bolt::plugin
