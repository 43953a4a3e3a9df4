/*
 * Declares score, leaderboard and achievement calls on a native plug-in. Submitting a score and
 * unlocking an achievement also come in a form that takes a callback, and one listener and one
 * callback can be stored at a time.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

class ProtocolSocialListener {
public:
    virtual ~ProtocolSocialListener() = default;
    virtual void onSocialResult(int code, const char* message) = 0;
};

// Leaderboards and achievements: forwards to a native class adopting "InterfaceSocial".
class ProtocolSocial : public PluginProtocol {
public:
    ~ProtocolSocial() override;

    void configDeveloperInfo(const std::map<std::string, std::string>& info);
    // The score is 64 bits wide, so values above 2147483647 stay whole in this signature.
    void submitScore(const char* leaderboardId, int64_t score);
    void submitScore(const char* leaderboardId, int64_t score, PluginCallback callback);
    void showLeaderboard(const char* leaderboardId);
    void unlockAchievement(const std::map<std::string, std::string>& info);
    void unlockAchievement(const std::map<std::string, std::string>& info, PluginCallback callback);
    void showAchievements();

    // A bare pointer is stored, so clear it with null before the listener goes away.
    void setListener(ProtocolSocialListener* listener) { _listener = listener; }
    ProtocolSocialListener* getListener() const { return _listener; }
    void setCallback(PluginCallback callback) { _callback = std::move(callback); }
    const PluginCallback& getCallback() const { return _callback; }

private:
    ProtocolSocialListener* _listener = nullptr;
    PluginCallback _callback;
};

}  // namespace bolt::plugin
