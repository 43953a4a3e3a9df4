/*
 * Carries results from native plug-ins back to C++ and lays ad views over the current screen. A
 * result is matched to its protocol object, which is held by a RefPtr while a listener or, failing
 * that, the stored callback hears it. The ad code picks a controller, works out whether the view's
 * sides must be swapped by hand, and places the ad. The JSON helpers at the end build the message
 * texts that native plug-ins report.
 */
#include "plugin/protocols/platform/ios/Wrappers.h"

#include <cctype>

#include "bolt/foundation/RefPtr.h"
#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/ProtocolAds.h"
#include "plugin/protocols/ProtocolIAP.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolSocial.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "sim/JSONSerialization.h"
#include "sim/OverlayView.h"
#include "sim/Window.h"

namespace bolt::plugin {

namespace {

// Held while its listener or callback hears the result: either may unload the plug-in.
template <typename Protocol>
RefPtr<Protocol> pairedWith(const NativePluginObject* plugin, const char* kind) {
    // The cast gives null both when no object is paired and when the paired one is of another
    // kind, so callers need one test for the two cases.
    auto* protocol = dynamic_cast<Protocol*>(PluginBridgeUtils::findPlugin(plugin));
    if (!protocol) PluginBridgeUtils::log("Can't find the C++ object of the %s plugin", kind);
    return protocol;
}

// The callback gets its own copy of the message and of itself: it may replace the stored callback.
bool toCallback(const PluginCallback& stored, int code, const std::string& message) {
    // False means that nobody was told, which lets the caller decide whether that deserves a log
    // line.
    if (!stored) return false;
    PluginCallback callback = stored;
    std::string text = message;
    callback(code, text);
    return true;
}

void toCallbackOrLog(PluginProtocol* protocol, const PluginCallback& stored, int code, const std::string& message) {
    // The protocol is touched again only if no callback ran, so a callback that unloads the
    // plug-in does no harm to the log call.
    if (!toCallback(stored, code, message))
        PluginBridgeUtils::log("Can't find the listener of plugin %s", protocol->getPluginName());
}

}  // namespace

void UserWrapper::onActionResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto user = pairedWith<ProtocolUser>(plugin, "User");
    if (!user) return;
    // The listener takes the result alone; a stored callback is not run as well.
    if (auto* listener = user->getActionListener()) {
        listener->onActionResult(user.get(), code, message.c_str());
    } else {
        toCallbackOrLog(user.get(), user->getCallback(), code, message);
    }
}

void UserWrapper::onPermissionsResult(const NativePluginObject* plugin, int code,
                                      const std::string& message) {
    // The action listener is not consulted, even when one is set.
    if (auto user = pairedWith<ProtocolUser>(plugin, "User"))
        toCallbackOrLog(user.get(), user->getCallback(), code, message);
}

void UserWrapper::onPermissionListResult(const NativePluginObject* plugin, int code, const std::string& message) {
    onPermissionsResult(plugin, code, message);
}

void UserWrapper::onGraphResult(const NativePluginObject*, int code, const std::string& message, int index) {
    FacebookAgent* agent = FacebookAgent::getInstance();
    // The request is found by its index and not by the plug-in, so several can wait at once.
    // Without an agent the callback is empty and the result ends in the log line.
    PluginCallback callback = agent ? agent->requestCallbackAt(index) : PluginCallback();
    if (!toCallback(callback, code, message))
        PluginBridgeUtils::log("an't find the C++ object of the requestCallback");
}

void ShareWrapper::onShareResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto share = pairedWith<ProtocolShare>(plugin, "Share");
    if (!share) return;
    // Calls the listener directly and does not pass through ProtocolShare::onShareResult.
    if (auto* listener = share->getResultListener()) {
        listener->onShareResult(code, message.c_str());
    } else {
        toCallbackOrLog(share.get(), share->getCallback(), code, message);
    }
}

void SocialWrapper::onSocialResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto social = pairedWith<ProtocolSocial>(plugin, "Social");
    if (!social) return;
    if (auto* listener = social->getListener()) {
        listener->onSocialResult(code, message.c_str());
    } else {
        // The return value is dropped, so a result with neither listener nor callback vanishes
        // without a log line, unlike user and share results.
        toCallback(social->getCallback(), code, message);
    }
}

void IAPWrapper::onPayResult(const NativePluginObject* plugin, int code, const std::string& message) {
    // Goes through the protocol object's own method, because that also clears the shared paying
    // flag and the current product. Calling the listener from here would leave later payments
    // refused as "Now is paying".
    if (auto iap = pairedWith<ProtocolIAP>(plugin, "IAP")) iap->onPayResult(code, message.c_str());
}

void IAPWrapper::onRequestProduct(const NativePluginObject* plugin, int code, const NativeValue& products) {
    auto iap = pairedWith<ProtocolIAP>(plugin, "IAP");
    if (!iap) return;
    if (auto* listener = iap->getResultListener()) {
        std::vector<std::map<std::string, std::string>> list;
        for (const NativeValue& product : products.array()) {
            // The price is taken by description() where the other fields use stringValue(), since
            // the listener's map holds text.
            list.push_back({{"productId", product["productIdentifier"].stringValue()},
                            {"productName", product["localizedTitle"].stringValue()},
                            {"productPrice", product["price"].description()},
                            {"productDesc", product["localizedDescription"].stringValue()}});
        }
        listener->onRequestProductResult(code, list);
    } else if (iap->getCallback()) {
        // When the products can't be written as JSON, the callback still runs with the same code
        // and a fixed failure text.
        toCallback(iap->getCallback(), code, ParseUtils::toJSON(products).value_or("parse productInfo fail"));
    }
}

void AdsWrapper::onAdsResult(const NativePluginObject* plugin, int code, const std::string& message) {
    auto ads = pairedWith<ProtocolAds>(plugin, "ads");
    if (!ads) return;
    if (auto* listener = ads->getAdsListener()) {
        listener->onAdsResult(code, message.c_str());
    } else {
        toCallback(ads->getCallback(), code, message);
    }
}

void AdsWrapper::onPlayerGetPoints(const NativePluginObject* plugin, int points) {
    auto ads = pairedWith<ProtocolAds>(plugin, "ads");
    // Points go to the listener alone; without one they are dropped, even if a callback is stored.
    if (ads && ads->getAdsListener()) ads->getAdsListener()->onPlayerGetPoints(ads.get(), points);
}

AdsWrapper::Frame AdsWrapper::adViewFrame(float viewWidth, float viewHeight, float adWidth, float adHeight,
                                          int position, bool rotate, int interfaceOrientation) {
    float W = viewWidth, H = viewHeight;
    // Swaps the sides for landscape. A 320 x 480 view in orientation 3 is treated as 480 x 320, so
    // a 320 x 50 ad at the bottom lands at x = 80, y = 270.
    if (rotate && (interfaceOrientation == 3 || interfaceOrientation == 4)) std::swap(W, H);
    // Starts centred on both axes. The bottom case changes y alone and keeps this x, and an
    // unknown position keeps both.
    Frame frame{(W - adWidth) / 2, (H - adHeight) / 2, adWidth, adHeight};
    switch (position) {
        case ProtocolAds::kPosTop: frame.y = 0; frame.x = (W - adWidth) / 2; break;
        case ProtocolAds::kPosTopLeft: frame.x = 0; frame.y = 0; break;
        case ProtocolAds::kPosTopRight: frame.x = W - adWidth; frame.y = 0; break;
        case ProtocolAds::kPosBottom: frame.y = H - adHeight; break;
        case ProtocolAds::kPosBottomLeft: frame.x = 0; frame.y = H - adHeight; break;
        case ProtocolAds::kPosBottomRight: frame.x = W - adWidth; frame.y = H - adHeight; break;
        default: break;
    }
    return frame;
}

std::optional<std::string> AdsWrapper::buildVersion(const NativeValue& info) {
    // The platform version wins whenever it is a string; the SDK name is not looked at then.
    if (info["DTPlatformVersion"].isString()) return info["DTPlatformVersion"].stringValue();
    // Falls back to the SDK name: "iphoneos8.1" skips eight letters and gives "8.1".
    const std::string sdk = info["DTSDKName"].stringValue();
    size_t start = 0;
    while (start < sdk.size() && !std::isdigit(static_cast<unsigned char>(sdk[start]))) ++start;
    size_t end = start;
    while (end < sdk.size() && (std::isdigit(static_cast<unsigned char>(sdk[end])) || sdk[end] == '.')) ++end;
    // A name without a digit gives no version, which is different from an old one.
    if (end == start) return std::nullopt;
    return sdk.substr(start, end - start);
}

bool AdsWrapper::wasBuiltForiOS8orLater(const NativeValue& info) {
    auto version = buildVersion(info);
    // An unknown version counts as 8 or later. Comparing by number matters because as text "10.0"
    // would sort before "8.0".
    return !version || compareVersions(*version, "8.0") >= 0;
}

bool AdsWrapper::requireRotation(const NativeValue& info, const std::string& systemVersion) {
    // Either condition is enough: a build for "7.1" on system "9.0" needs rotation, a build for
    // "9.0" on system "9.0" does not. With no build version the system version decides alone.
    return !wasBuiltForiOS8orLater(info) || compareVersions(systemVersion, "8") < 0;
}

sim::ViewController* AdsWrapper::getCurrentRootViewController() {
    sim::UIApplication& application = sim::UIApplication::shared();
    sim::Window* window = application.keyWindow();
    // A key window at another level, such as an alert's, would put the ad over something
    // short-lived. With no key window at all the search is skipped and the result is null.
    if (window && window->windowLevel() != sim::kWindowLevelNormal) {
        // Cleared first, so that finding no normal window ends in null and not in the rejected
        // one.
        window = nullptr;
        for (sim::Window* candidate : application.windows()) {
            if (candidate->windowLevel() == sim::kWindowLevelNormal) {
                window = candidate;
                break;
            }
        }
    }
    sim::ViewController* controller = nullptr;
    // The next responder of a view need not be a controller; the cast then gives null and the root
    // controller below is tried.
    if (window && !window->subviews().empty())
        controller = dynamic_cast<sim::ViewController*>(window->subviews().front()->nextResponder());
    if (!controller && window) controller = window->rootViewController();
    if (!controller) PluginBridgeUtils::log("Could not find a root view controller.");
    return controller;
}

void AdsWrapper::addAdView(sim::OverlayView* view, int position) {
    if (!view) return;
    sim::ViewController* controller = getCurrentRootViewController();
    if (!controller || !controller->view()) {
        PluginBridgeUtils::log("Can't get the UIViewController object");
        return;
    }
    const sim::UIApplication& application = sim::UIApplication::shared();
    const sim::ViewRect& bounds = controller->view()->frame();
    const sim::ViewRect& ad = view->frame();
    // The ad keeps its own size; only its origin is worked out. The frame must be set from the
    // controller's view, since that is the view it is added to below.
    const Frame frame = adViewFrame(static_cast<float>(bounds.width), static_cast<float>(bounds.height),
                                    static_cast<float>(ad.width), static_cast<float>(ad.height), position,
                                    requireRotation(application.infoDictionary(), sim::UIApplication::systemVersion()),
                                    static_cast<int>(controller->interfaceOrientation()));
    view->setFrame({frame.x, frame.y, frame.width, frame.height});
    view->addToSurfaceView(*controller->view());
}

std::optional<NativeValue> ParseUtils::fromJSON(const std::string& text) {
    return sim::JSONSerialization::JSONObjectWithData(text, true);
}

std::optional<std::string> ParseUtils::toJSON(const NativeValue& object) {
    std::string error;
    auto text = sim::JSONSerialization::dataWithJSONObject(object, false, &error);
    // Logged here, so callers can put in their own fallback text without reporting the failure
    // again.
    if (!text) PluginBridgeUtils::log("Got an error: %s", error.c_str());
    return text;
}

std::string ParseUtils::makeJsonStringWithObject(const NativeValue& object, const std::string& key) {
    // Wrapping the value in a dictionary lets a plain string be written, which toJSON refuses at
    // the top level. A failure gives an empty string.
    return toJSON(NativeValue::fromDictionary({{key, object}})).value_or("");
}

std::string ParseUtils::errorMessage(const std::string& text) {
    return makeJsonStringWithObject(NativeValue::fromString(text), "error_message");
}

std::string ParseUtils::json(const sim::NativeDictionary& object) {
    return toJSON(NativeValue::fromDictionary(object)).value_or("{}");
}

}  // namespace bolt::plugin
