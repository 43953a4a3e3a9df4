#include "plugin/protocols/ProtocolShare.h"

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
        if (_listener) onShareResult(1, "Share info error");
        PluginBridgeUtils::log("The Share info of %s is empty!", getPluginName());
        return;
    }
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceShare"))
        object->perform("share:", {PluginBridgeUtils::toNativeDictionary(&info)});
}

void ProtocolShare::share(const std::map<std::string, std::string>& info, PluginCallback callback) {
    _callback = std::move(callback);
    share(info);
}

void ProtocolShare::onShareResult(int code, const char* message) {
    if (_listener) {
        _listener->onShareResult(code, message);
    } else {
        PluginBridgeUtils::log("Share result listener of %s is null!", getPluginName());
    }
    PluginBridgeUtils::log("Share result of %s is : %d(%s)", getPluginName(), code, message);
}

}  // namespace bolt::plugin
