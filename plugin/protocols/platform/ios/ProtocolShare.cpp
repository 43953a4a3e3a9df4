/*
 * Sends share requests to the native plug-in and passes results given to onShareResult to the
 * listener. An empty request is answered here with code 1 and never reaches the native side.
 */
#include "plugin/protocols/ProtocolShare.h"

#include "bolt/foundation/RefPtr.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

ProtocolShare::~ProtocolShare() {
    PluginBridgeUtils::forget(this);
}

void ProtocolShare::configDeveloperInfo(const std::map<std::string, std::string>& info) {
    PluginBridgeUtils::sendDeveloperInfo(this, "InterfaceShare", info);
}

void ProtocolShare::share(const std::map<std::string, std::string>& info) {
    if (info.empty()) {
        // The listener may unload the plug-in.
        RefPtr<ProtocolShare> self(this);
        // Tested first so that a missing listener doesn't add onShareResult's own log line.
        if (_listener) onShareResult(1, "Share info error");
        // Once this is the last reference, the plug-in goes away on return, so nothing more is
        // done with it.
        if (self.isLastReference()) return;
        PluginBridgeUtils::log("The Share info of %s is empty!", getPluginName());
        return;
    }
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceShare"))
        object->perform("share:", {PluginBridgeUtils::toNativeDictionary(&info)});
}

void ProtocolShare::share(const std::map<std::string, std::string>& info, PluginCallback callback) {
    // Stored before the request, so a result that arrives during the call finds it. ShareWrapper
    // uses it when no listener is set.
    _callback = std::move(callback);
    share(info);
}

void ProtocolShare::onShareResult(int code, const char* message) {
    // The listener may unload the plug-in.
    RefPtr<ProtocolShare> self(this);
    if (_listener) {
        _listener->onShareResult(code, message);
        if (self.isLastReference()) return;
    } else {
        PluginBridgeUtils::log("Share result listener of %s is null!", getPluginName());
    }
    PluginBridgeUtils::log("Share result of %s is : %d(%s)", getPluginName(), code, message);
}

}  // namespace bolt::plugin
