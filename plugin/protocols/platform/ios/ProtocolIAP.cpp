#include "plugin/protocols/ProtocolIAP.h"

#include "bolt/foundation/RefPtr.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {
// Shared by every purchase plug-in: set by a payment request, cleared by any pay result.
bool paying = false;
}  // namespace

ProtocolIAP::~ProtocolIAP() {
    _currentProduct.clear();
    PluginBridgeUtils::forget(this);
}

bool ProtocolIAP::isPaying() {
    return paying;
}

void ProtocolIAP::configDeveloperInfo(const std::map<std::string, std::string>& info) {
    PluginBridgeUtils::sendDeveloperInfo(this, "InterfaceIAP", info);
}

void ProtocolIAP::payForProduct(const std::map<std::string, std::string>& info) {
    if (paying) {
        PluginBridgeUtils::log("Now is paying");
        return;
    }
    if (info.empty()) {
        // The listener may unload the plug-in.
        RefPtr<ProtocolIAP> self(this);
        if (_listener) onPayResult(1, "Product info error");
        if (self.isLastReference()) return;
        PluginBridgeUtils::log("The product info is empty for %s!", getPluginName());
        return;
    }
    paying = true;
    _currentProduct = info;
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceIAP"))
        object->perform("payForProduct:", {PluginBridgeUtils::toNativeDictionary(&info)});
}

void ProtocolIAP::payForProduct(const std::map<std::string, std::string>& info, PluginCallback callback) {
    if (paying) {
        PluginBridgeUtils::log("Now is paying");
        return;
    }
    if (info.empty()) {
        // The callback may unload the plug-in.
        RefPtr<ProtocolIAP> self(this);
        if (callback) {
            std::string message = "Product info error";
            callback(1, message);
        }
        if (self.isLastReference()) return;
        PluginBridgeUtils::log("The product info is empty for %s!", getPluginName());
        return;
    }
    _callback = std::move(callback);
    payForProduct(info);
}

void ProtocolIAP::onPayResult(int code, const char* message) {
    paying = false;
    const std::string text = message ? message : "";
    // The listener or the callback may unload the plug-in: it lives until this returns, and stops
    // there when nothing else holds it.
    RefPtr<ProtocolIAP> self(this);
    if (_listener) {
        _listener->onPayResult(code, text.c_str(), _currentProduct);
    } else if (_callback) {
        // A copy: the callback may replace the stored one.
        PluginCallback callback = _callback;
        std::string copy = text;
        callback(code, copy);
    } else {
        PluginBridgeUtils::log("Pay result listener of %s is null!", getPluginName());
    }
    if (self.isLastReference()) return;
    _currentProduct.clear();
    PluginBridgeUtils::log("Pay result of %s is : %d(%s)", getPluginName(), code, text.c_str());
}

}  // namespace bolt::plugin
