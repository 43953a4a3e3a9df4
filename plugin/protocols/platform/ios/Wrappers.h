#pragma once

#include <string>

#include "plugin/protocols/platform/ios/NativePlugin.h"

namespace bolt::plugin {

// What native plug-ins call to hand a result back to their protocol object (first argument: the
// native plug-in itself). Each finds the paired protocol object; a listener takes the result first,
// else the stored callback.
namespace UserWrapper {
void onActionResult(const NativePluginObject* plugin, int code, const std::string& message);
void onPermissionsResult(const NativePluginObject* plugin, int code, const std::string& message);
}  // namespace UserWrapper

namespace ShareWrapper {
void onShareResult(const NativePluginObject* plugin, int code, const std::string& message);
}  // namespace ShareWrapper

}  // namespace bolt::plugin
