#pragma once

// Our stand-ins for the install-attribution reporter and the analytics service: they record what
// the application gave them (the app token is kept only, never logged) and the events reported.

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct AttributionConfig {
    std::string appToken;
    std::string environment;
    int logLevel = 0;
    bool sendInBackground = false;
};

class AttributionReporter {
public:
    // Reports the launch with its configuration.
    static void start(const AttributionConfig& config);
    // One event, by its event token.
    static void trackEvent(const std::string& eventToken);

    static std::optional<AttributionConfig> config();
    static std::vector<std::string> trackedEvents();
    static void reset();
};

class AnalyticsService {
public:
    // Configures the service with its defaults.
    static void configure();
    static int configurations();
    static void reset();
};

}  // namespace sim
