/*
 * Declares sign-in and sign-out on a native plug-in, with or without a callback, plus queries for
 * the login state, access token and session.
 */
#pragma once

#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

// Declared ahead because the listener's method names the plug-in type before its definition.
class ProtocolUser;

class ProtocolUserListener {
public:
    virtual ~ProtocolUserListener() = default;
    virtual void onActionResult(ProtocolUser* plugin, int code, const char* message) = 0;
};

// Sign-in: forwards to a native class adopting "InterfaceUser".
class ProtocolUser : public PluginProtocol {
public:
    ~ProtocolUser() override;

    void configDeveloperInfo(const std::map<std::string, std::string>& info);
    void login();
    void login(PluginCallback callback);
    void logout();
    void logout(PluginCallback callback);
    bool isLoggedIn();
    std::string getAccessToken();
    std::string getSessionID();

    // Stored as a bare pointer, so pass null before deleting the listener.
    void setActionListener(ProtocolUserListener* listener) { _listener = listener; }
    ProtocolUserListener* getActionListener() const { return _listener; }
    void setCallback(PluginCallback callback) { _callback = std::move(callback); }
    const PluginCallback& getCallback() const { return _callback; }

private:
    ProtocolUserListener* _listener = nullptr;
    PluginCallback _callback;
};

}  // namespace bolt::plugin
