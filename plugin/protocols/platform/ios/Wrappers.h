#pragma once

#include <optional>
#include <string>

#include "plugin/protocols/platform/ios/NativePlugin.h"

namespace sim {
class OverlayView;
class ViewController;
}  // namespace sim

namespace bolt::plugin {

// What native plug-ins call to hand a result back to their protocol object (first argument: the
// native plug-in itself). Each finds the paired protocol object; a listener takes the result first,
// else the stored callback.
namespace UserWrapper {
void onActionResult(const NativePluginObject* plugin, int code, const std::string& message);
// These two go to the callback only.
void onPermissionsResult(const NativePluginObject* plugin, int code, const std::string& message);
void onPermissionListResult(const NativePluginObject* plugin, int code, const std::string& message);
// A graph request's result goes to the social-network agent's request callback at `index`.
void onGraphResult(const NativePluginObject* plugin, int code, const std::string& message, int index);
}  // namespace UserWrapper

namespace ShareWrapper {
void onShareResult(const NativePluginObject* plugin, int code, const std::string& message);
}  // namespace ShareWrapper

namespace SocialWrapper {
void onSocialResult(const NativePluginObject* plugin, int code, const std::string& message);
}  // namespace SocialWrapper

namespace IAPWrapper {
void onPayResult(const NativePluginObject* plugin, int code, const std::string& message);
// `products`: an array of product dictionaries ("productIdentifier", "localizedTitle", "price",
// "localizedDescription"). A listener gets them as string maps, else the callback as JSON text.
void onRequestProduct(const NativePluginObject* plugin, int code, const NativeValue& products);
}  // namespace IAPWrapper

namespace AdsWrapper {
void onAdsResult(const NativePluginObject* plugin, int code, const std::string& message);
void onPlayerGetPoints(const NativePluginObject* plugin, int points);

struct Frame {
    float x = 0, y = 0, width = 0, height = 0;
};
// Where an ad view of `adWidth` x `adHeight` goes in a controller's view of `viewWidth` x
// `viewHeight` (y measured down from the top) at a ProtocolAds::AdsPos position; an unknown
// position centres it. When `rotate` is set and the interface is in a landscape orientation
// (3 or 4), the view's width and height are swapped first.
Frame adViewFrame(float viewWidth, float viewHeight, float adWidth, float adHeight, int position, bool rotate,
                  int interfaceOrientation);
// The platform version the application was built for: the information dictionary's
// "DTPlatformVersion", else the first run of digits and dots in its "DTSDKName".
std::optional<std::string> buildVersion(const NativeValue& infoDictionary);
// Versions compare by number: a build for "10.0" is a build for 8.0 or later.
bool wasBuiltForiOS8orLater(const NativeValue& infoDictionary);
// The view needs rotating by hand on systems before 8 or for applications built before 8.
bool requireRotation(const NativeValue& infoDictionary, const std::string& systemVersion);
// The controller ads are laid over: of the key window, or of the application's first window at the
// normal level when the key window lies above it (an alert's), the controller of the window's
// first subview, else the window's root view controller. Null, after a log line, when there is
// none.
sim::ViewController* getCurrentRootViewController();
// Lays an ad view at a ProtocolAds::AdsPos position over the current root view controller's view
// (adViewFrame, rotated by hand where the application and the system need it) and adds it there.
void addAdView(sim::OverlayView* view, int position);
}  // namespace AdsWrapper

// JSON for native plug-ins' messages.
namespace ParseUtils {
// The value of JSON text (any value at the top level, not only a container); none when the text is
// not valid UTF-8 JSON.
std::optional<NativeValue> fromJSON(const std::string& text);
// Compact JSON text of a dictionary or an array; none (after a log line) for anything else.
std::optional<std::string> toJSON(const NativeValue& object);
// The JSON text of {key: object}.
std::string makeJsonStringWithObject(const NativeValue& object, const std::string& key);
// The social-network plug-ins' messages: {"error_message": text}, and a dictionary's JSON text
// ("{}" when it cannot be written).
std::string errorMessage(const std::string& text);
std::string json(const sim::NativeDictionary& object);
}  // namespace ParseUtils

}  // namespace bolt::plugin
