// Feeds arbitrary bytes to the timeline cache's reading of binary layout files and, when it builds
// an action, plays it through: every timeline is bound (without a node, so that event frames reach
// the action) and jumped and stepped across the frame indices the file gave, then the action is
// cloned and the clone stepped, so the frame search and walk see whatever order the file holds.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace timeline_fuzz {

// The frame indices worth visiting: each key frame's, one before and one after, bounded so that a
// file with huge indices costs no more time than one with small ones.
std::vector<int> stops(timeline::ActionTimeline* action) {
    std::vector<int> indices{0, action->getDuration()};
    for (timeline::Timeline* line : action->getTimelines()) {
        for (timeline::Frame* frame : line->getFrames()) {
            const int index = static_cast<int>(frame->getFrameIndex());
            indices.push_back(index);
            indices.push_back(index == INT32_MIN ? index : index - 1);
            indices.push_back(index == INT32_MAX ? index : index + 1);
            if (indices.size() > 512) return indices;
        }
    }
    return indices;
}

void play(timeline::ActionTimeline* action) {
    int events = 0;
    action->setFrameEventCallFunc([&events](timeline::Frame*) { ++events; });
    for (timeline::Timeline* line : action->getTimelines()) line->setNode(nullptr);
    std::vector<int> indices = stops(action);
    for (int index : indices) {
        for (timeline::Timeline* line : action->getTimelines()) line->gotoFrame(index);
    }
    std::sort(indices.begin(), indices.end());
    for (int index : indices) action->stepToFrame(index);
    volatile int sink = events;
    (void)sink;
}

}  // namespace timeline_fuzz
}  // namespace studio

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size heap copy lets the sanitizer see a read one byte past the buffer.
    std::vector<uint8_t> buffer(data, data + size);
    auto* cache = studio::timeline::ActionTimelineCache::getInstance();
    if (studio::timeline::ActionTimeline* action =
            cache->createActionWithFlatBuffersData(buffer.data(), size)) {
        studio::timeline_fuzz::play(action);
        if (studio::timeline::ActionTimeline* copy = action->clone()) studio::timeline_fuzz::play(copy);
    }
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
