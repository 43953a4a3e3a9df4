// The JSON side of the timeline cache: a layout file's "action" object gives the duration and speed;
// timelines are built only for frame types that have a registered creator.

#include <rapidjson/document.h>

#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/JsonText.h"

namespace studio {
namespace timeline {

ActionTimeline* ActionTimelineCache::buildActionFromJson(const std::string& content) {
    rapidjson::Document document;
    // The timeline is read from a layout's text, which nests as deep as the layout's node tree.
    if (!bolt::JsonText::parse(&document, content, nullptr, bolt::JsonText::kMaxLayoutNesting)) return nullptr;

    JsonAccessor* json = JsonAccessor::getInstance();
    ActionTimeline* action = ActionTimeline::create();
    if (action == nullptr) return nullptr;
    const rapidjson::Value& actionJson = json->getSubValue(document, "action");
    action->setDuration(json->getIntValue(actionJson, "duration", 0));
    action->setTimeSpeed(json->getFloatValue(actionJson, "speed", 1.0f));

    const int count = json->getArrayCount(actionJson, "timelines", 0);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& timelineJson = json->getSubValueFromArray(actionJson, "timelines", i);
        if (Timeline* timeline = loadTimelineFromJson(timelineJson)) action->addTimeline(timeline);
    }
    return action;
}

Timeline* ActionTimelineCache::loadTimelineFromJson(const rapidjson::Value& timelineJson) {
    JsonAccessor* json = JsonAccessor::getInstance();
    const char* frameType = json->getStringValue(timelineJson, "frameType");
    if (frameType == nullptr) return nullptr;
    auto creator = _funcs.find(frameType);
    if (creator == _funcs.end()) return nullptr;

    Timeline* timeline = Timeline::create();
    if (timeline == nullptr) return nullptr;
    timeline->setActionTag(json->getIntValue(timelineJson, "actionTag", 0));
    const int count = json->getArrayCount(timelineJson, "frames", 0);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& frameJson = json->getSubValueFromArray(timelineJson, "frames", i);
        Frame* frame = creator->second(frameJson);
        if (frame == nullptr) continue;
        frame->setFrameIndex(static_cast<unsigned int>(json->getIntValue(frameJson, "frameIndex", 0)));
        frame->setTween(json->getBoolValue(frameJson, "tween", false));
        timeline->addFrame(frame);
    }
    return timeline;
}

}  // namespace timeline
}  // namespace studio
