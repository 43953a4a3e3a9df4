#pragma once

// What the loader asks of the timeline runtime, in one place: the timeline of a layout file, the
// cache that keeps them, and the nested layout's own timeline.

#include <string>

namespace bolt {
class Node;
}

namespace studio {
namespace timeline {
class ActionTimeline;
}
}  // namespace studio

namespace bolt {
namespace loader_timelines {

// A copy of the cached timeline of a binary layout file / JSON layout file; null when none.
studio::timeline::ActionTimeline* timelineOfSlbFile(const std::string& filename);
studio::timeline::ActionTimeline* timelineOfJsonFile(const std::string& filename);
// Caches the timeline of a JSON layout file from its text.
void cacheJsonTimeline(const std::string& filename, const std::string& content);
void destroyTimelineCache();

// Gives a nested layout its own timeline (from the file, or from the converted project in memory),
// running on the nested root at the given speed and paused at frame 0 until a script plays it.
// Nothing happens when the file has no timeline.
void runNestedTimeline(Node* nestedRoot, const std::string& filename, float speed, bool inMemoryProject);

}  // namespace loader_timelines
}  // namespace bolt
