/*
 * Sends session, event and error calls to the native analytics plug-in. Nearly all the work passes
 * through two local helpers: text makes C strings fit for the bridge, and send finds the object
 * adopting "InterfaceAnalytics" and performs the selector on it.
 */
#include "plugin/protocols/ProtocolAnalytics.h"

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {

NativeValue text(const char* value) {
    // Null becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    return NativeValue::fromString(value ? value : "");
}

void send(PluginProtocol* protocol, const char* selector, const std::vector<NativeValue>& arguments) {
    // With no adopting object the call is dropped without a log line.
    if (auto* object = PluginBridgeUtils::adopting(protocol, "InterfaceAnalytics"))
        object->perform(selector, arguments);
}

}  // namespace

ProtocolAnalytics::~ProtocolAnalytics() {
    PluginBridgeUtils::forget(this);
}

void ProtocolAnalytics::startSession(const char* appKey) {
    send(this, "startSession:", {text(appKey)});
}

void ProtocolAnalytics::stopSession() {
    send(this, "stopSession", {});
}

void ProtocolAnalytics::setSessionContinueMillis(int64_t millis) {
    send(this, "setSessionContinueMillis:", {NativeValue::fromLongLong(millis)});
}

void ProtocolAnalytics::logError(const char* errorId, const char* message) {
    send(this, "logError:withMsg:", {text(errorId), text(message)});
}

void ProtocolAnalytics::logEvent(const char* eventId, const std::map<std::string, std::string>* params) {
    // Unlike the strings, a null params pointer is passed on as it is.
    send(this, "logEvent:withParam:", {text(eventId), PluginBridgeUtils::toNativeDictionary(params)});
}

void ProtocolAnalytics::logTimedEventBegin(const char* eventId) {
    send(this, "logTimedEventBegin:", {text(eventId)});
}

void ProtocolAnalytics::logTimedEventEnd(const char* eventId) {
    send(this, "logTimedEventEnd:", {text(eventId)});
}

void ProtocolAnalytics::setCaptureUncaughtException(bool capture) {
    // The flag crosses as a char holding 1 or 0.
    send(this, "setCaptureUncaughtException:", {NativeValue::fromChar(capture ? 1 : 0)});
}

}  // namespace bolt::plugin
