/*
 * Creates the object that carries a node's action tag, and reads a tag back through the
 * ActionTagSource interface, so user objects of other classes can answer too.
 */
#include "bolt/editor-support/timeline/ActionTimelineData.h"

#include <new>

#include "bolt/scene/nodes/Node.h"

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

bool findActionTag(bolt::Node* node, int* actionTag) {
    // A null user object fails the cast as well; the node itself must not be null.
    const auto* source = dynamic_cast<const ActionTagSource*>(node->getUserObject());
    if (source == nullptr) return false;
    *actionTag = source->getActionTag();
    return true;
}

}  // namespace timeline
}  // namespace studio
