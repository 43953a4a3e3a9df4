#pragma once

// Builds timeline actions from animation files and keeps one built action per file name. Callers
// that run an action get a clone, so every node tree plays its own copy and the cached one stays
// untouched. Three sources: binary layout files (".slb"), JSON layout files (".json",
// ".ExportJson"), and, for the editor's simulator, project files converted in memory.
//
// Animation files arrive by hot update: a binary buffer is verified before anything is read from
// it, and a missing, empty or damaged file gives null (with one log line), never a half-read action.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/foundation/RefMap.h"

namespace studio {

struct SlbTimeline;
struct SlbFrame;

namespace timeline {

class ActionTimelineCache {
public:
    ~ActionTimelineCache();

    static ActionTimelineCache* getInstance();
    // Releases every cached action; the next getInstance starts empty.
    static void destroyInstance();

    // Registers nothing: the JSON frame creators stay empty in this engine.
    void init() {}
    void purge() { _animationActions.clear(); }
    void removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

    // By the extension after the last '.', case-sensitively: "slb", "json" or "ExportJson"; null
    // for anything else. Each answers an autoreleased clone of the cached action.
    ActionTimeline* createAction(const std::string& fileName);
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);

    // The cached action itself (loaded and cached first when absent), or null.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

    // Converts the editor project file in memory and builds its action; neither cached nor cloned.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    // An autoreleased action built from a binary layout buffer, or null when the buffer is not a
    // valid layout buffer. Nothing is cached.
    ActionTimeline* createActionWithFlatBuffersData(const uint8_t* data, size_t size);

    // Builds a frame from one JSON frame object.
    using FrameCreateFunc = std::function<Frame*(const rapidjson::Value& json)>;

private:
    ActionTimelineCache();

    Timeline* loadTimelineWithFlatBuffers(const SlbTimeline* table);
    Frame* readFrameWithFlatBuffers(const std::string& property, const SlbFrame* table);
    ActionTimeline* buildActionFromJson(const std::string& content);
    Timeline* loadTimelineFromJson(const rapidjson::Value& json);

    std::unordered_map<std::string, FrameCreateFunc> _funcs;
    bolt::Map<std::string, ActionTimeline*> _animationActions;
};

}  // namespace timeline
}  // namespace studio
