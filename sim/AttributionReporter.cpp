/*
 * Records configurations and events in one process-wide state that both classes share under a
 * single mutex. Each method locks for its whole body, and the getters return copies, so a caller
 * never holds a reference into the state.
 */
#include "sim/AttributionReporter.h"

#include <mutex>

namespace sim {

namespace attribution_detail {
struct State {
    // Empty until start is called, and again after AttributionReporter::reset.
    std::optional<AttributionConfig> config;
    std::vector<std::string> events;
    int analyticsConfigurations = 0;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}
}  // namespace attribution_detail

using attribution_detail::mutex;
using attribution_detail::state;

void AttributionReporter::start(const AttributionConfig& config) {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start replaces the configuration and keeps the events already tracked.
    state().config = config;
}

void AttributionReporter::trackEvent(const std::string& eventToken) {
    std::lock_guard<std::mutex> lock(mutex);
    state().events.push_back(eventToken);
}

std::optional<AttributionConfig> AttributionReporter::config() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().config;
}

std::vector<std::string> AttributionReporter::trackedEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().events;
}

void AttributionReporter::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    state().config.reset();
    // The analytics count is left alone; AnalyticsService::reset clears that.
    state().events.clear();
}

void AnalyticsService::configure() {
    std::lock_guard<std::mutex> lock(mutex);
    state().analyticsConfigurations++;
}

int AnalyticsService::configurations() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().analyticsConfigurations;
}

void AnalyticsService::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    state().analyticsConfigurations = 0;
}

}  // namespace sim
