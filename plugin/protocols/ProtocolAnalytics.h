#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

// Analytics: sessions, events and errors, forwarded to a native class adopting
// "InterfaceAnalytics". No results come back.
class ProtocolAnalytics : public PluginProtocol {
public:
    ~ProtocolAnalytics() override;

    void startSession(const char* appKey);
    void stopSession();
    void setSessionContinueMillis(int64_t millis);
    void logError(const char* errorId, const char* message);
    // A missing map sends no parameters at all (not an empty dictionary).
    void logEvent(const char* eventId, const std::map<std::string, std::string>* params = nullptr);
    void logTimedEventBegin(const char* eventId);
    void logTimedEventEnd(const char* eventId);
    void setCaptureUncaughtException(bool capture);
};

}  // namespace bolt::plugin
