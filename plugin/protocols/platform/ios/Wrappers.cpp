#include "plugin/protocols/platform/ios/Wrappers.h"

#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {

template <typename Protocol>
Protocol* pairedWith(const NativePluginObject* plugin, const char* kind) {
    auto* protocol = dynamic_cast<Protocol*>(PluginBridgeUtils::findPlugin(plugin));
    if (!protocol) PluginBridgeUtils::log("Can't find the C++ object of the %s plugin", kind);
    return protocol;
}

// The callback gets its own copy of the message and of itself: it may replace the stored callback.
bool toCallback(const PluginCallback& stored, int code, const std::string& message) {
    if (!stored) return false;
    PluginCallback callback = stored;
    std::string text = message;
    callback(code, text);
    return true;
}

}  // namespace

void UserWrapper::onActionResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto* user = pairedWith<ProtocolUser>(plugin, "User");
    if (!user) return;
    if (auto* listener = user->getActionListener()) {
        listener->onActionResult(user, code, message.c_str());
    } else if (!toCallback(user->getCallback(), code, message)) {
        PluginBridgeUtils::log("Can't find the listener of plugin %s", user->getPluginName());
    }
}

void UserWrapper::onPermissionsResult(const NativePluginObject* plugin, int code,
                                      const std::string& message) {
    auto* user = pairedWith<ProtocolUser>(plugin, "User");
    if (user && !toCallback(user->getCallback(), code, message)) {
        PluginBridgeUtils::log("Can't find the listener of plugin %s", user->getPluginName());
    }
}

void ShareWrapper::onShareResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto* share = pairedWith<ProtocolShare>(plugin, "Share");
    if (!share) return;
    if (auto* listener = share->getResultListener()) {
        listener->onShareResult(code, message.c_str());
    } else if (!toCallback(share->getCallback(), code, message)) {
        PluginBridgeUtils::log("Can't find the listener of plugin %s", share->getPluginName());
    }
}

}  // namespace bolt::plugin
