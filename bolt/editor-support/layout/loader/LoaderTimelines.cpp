/*
 * Answers null to both timeline lookups and does nothing for caching, cleanup and nested
 * timelines, so callers of these definitions must cope with having no timeline.
 */
#include "bolt/editor-support/layout/loader/LoaderTimelines.h"

namespace bolt {
namespace loader_timelines {

studio::timeline::ActionTimeline* timelineOfSlbFile(const std::string&) {
    return nullptr;
}
studio::timeline::ActionTimeline* timelineOfJsonFile(const std::string&) {
    return nullptr;
}
void cacheJsonTimeline(const std::string&, const std::string&) {}
void destroyTimelineCache() {}
void runNestedTimeline(Node*, const std::string&, float, bool) {}

}  // namespace loader_timelines
}  // namespace bolt
