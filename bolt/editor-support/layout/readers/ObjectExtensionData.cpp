/*
 * Keeps the editor's text and the action tag of a node in one reference-counted user object.
 * NodeReader reaches it through attachTo(), which creates the object, fills it and gives it to the
 * node. The tag lives in a separate ActionTimelineData that exists only once a non-zero tag has
 * been set.
 */
#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"

#include <new>

#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

ObjectExtensionData* ObjectExtensionData::create() {
    auto* data = new (std::nothrow) ObjectExtensionData();
    if (data == nullptr) return nullptr;
    if (!data->init()) {
        // Deleted directly, as the object has not been handed to the autorelease pool yet.
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

bool ObjectExtensionData::attachTo(bolt::Node* node, const std::string& customProperty, int32_t actionTag) {
    if (node == nullptr) return false;
    ObjectExtensionData* data = create();
    if (data == nullptr) return false;
    data->setCustomProperty(customProperty);
    data->setActionTag(actionTag);
    node->setUserObject(data);
    return true;
}

ObjectExtensionData::~ObjectExtensionData() {
    // Balances the retain in setActionTag().
    if (_timelineData != nullptr) _timelineData->release();
}

// The timeline data is made when a node is first given a non-zero tag: most nodes of a layout keep
// tag 0, and for them an absent record answers the same.
bool ObjectExtensionData::init() {
    return true;
}

void ObjectExtensionData::setCustomProperty(const std::string& customProperty) {
    _customProperty = customProperty;
}

std::string ObjectExtensionData::getCustomProperty() const {
    return _customProperty;
}

void ObjectExtensionData::setActionTag(int32_t actionTag) {
    if (_timelineData == nullptr) {
        // The early return holds only while there is no record. Once one exists, a 0 is stored in
        // it: tag 5 followed by 0 keeps the record and getActionTag() answers 0.
        if (actionTag == 0) return;
        _timelineData = timeline::ActionTimelineData::create(actionTag);
        // When the record cannot be made the tag is dropped and getActionTag() keeps answering 0.
        if (_timelineData == nullptr) return;
        _timelineData->retain();
        return;
    }
    _timelineData->setActionTag(actionTag);
}

int32_t ObjectExtensionData::getActionTag() const {
    return _timelineData != nullptr ? _timelineData->getActionTag() : 0;
}

}  // namespace studio
