/*
 * Declares the calls for sharing content through a native plug-in, with or without a callback. The
 * outcome enters as a code and message through onShareResult, and one listener and one callback
 * can be stored for it.
 */
#pragma once

#include <map>
#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

class ProtocolShareListener {
public:
    virtual ~ProtocolShareListener() = default;
    virtual void onShareResult(int code, const char* message) = 0;
};

// Sharing: forwards to a native class adopting "InterfaceShare".
class ProtocolShare : public PluginProtocol {
public:
    ~ProtocolShare() override;

    void configDeveloperInfo(const std::map<std::string, std::string>& info);
    void share(const std::map<std::string, std::string>& info);
    void share(const std::map<std::string, std::string>& info, PluginCallback callback);
    void onShareResult(int code, const char* message);

    // The bare pointer does not follow the listener's lifetime, so set null before deleting it.
    void setResultListener(ProtocolShareListener* listener) { _listener = listener; }
    ProtocolShareListener* getResultListener() const { return _listener; }
    void setCallback(PluginCallback callback) { _callback = std::move(callback); }
    const PluginCallback& getCallback() const { return _callback; }

private:
    ProtocolShareListener* _listener = nullptr;
    PluginCallback _callback;
};

}  // namespace bolt::plugin
