#include "bolt/editor-support/timeline/ActionTimelineData.h"

#include <new>

namespace studio {
namespace timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    auto* data = new (std::nothrow) ActionTimelineData();
    if (data == nullptr) return nullptr;
    data->init(actionTag);
    data->autorelease();
    return data;
}

bool ActionTimelineData::init(int actionTag) {
    _actionTag = actionTag;
    return true;
}

}  // namespace timeline
}  // namespace studio
