/*
 * Forwards ad requests from C++ to the native ad plug-in. Calls with arguments ask
 * PluginBridgeUtils for the object adopting "InterfaceAds" and do nothing when it gives none;
 * results come back separately through AdsWrapper.
 */
#include "plugin/protocols/ProtocolAds.h"

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

ProtocolAds::~ProtocolAds() {
    PluginBridgeUtils::forget(this);
}

void ProtocolAds::configDeveloperInfo(const std::map<std::string, std::string>& info) {
    PluginBridgeUtils::sendDeveloperInfo(this, "InterfaceAds", info);
}

void ProtocolAds::showAds(const std::map<std::string, std::string>& info, int position) {
    // The selector has one colon for each argument in the list, so the two must change together.
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceAds"))
        object->perform("showAds:position:", {PluginBridgeUtils::toNativeDictionary(&info), NativeValue::fromInt(position)});
}

void ProtocolAds::hideAds(const std::map<std::string, std::string>& info) {
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceAds"))
        object->perform("hideAds:", {PluginBridgeUtils::toNativeDictionary(&info)});
}

void ProtocolAds::queryPoints() {
    PluginBridgeUtils::invoke(this, "queryPoints");
}

void ProtocolAds::spendPoints(int points) {
    // The amount goes on as given; no range check happens on this side.
    if (auto* object = PluginBridgeUtils::adopting(this, "InterfaceAds"))
        object->perform("spendPoints:", {NativeValue::fromInt(points)});
}

}  // namespace bolt::plugin
