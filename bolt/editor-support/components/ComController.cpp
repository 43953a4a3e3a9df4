/*
 * Provides a component that, on entering, turns on its owner's per-frame update, through which a
 * subclass's update is reached; nothing here turns it off again when the component leaves.
 */
#include "bolt/editor-support/components/ComController.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace com_controller_detail {

const bolt::ObjectFactory::TypeInfo kComControllerTypeInfo("ComController", &ComController::createInstance);

}  // namespace com_controller_detail

ComController* ComController::create() {
    auto* component = new (std::nothrow) ComController();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bolt::Ref* ComController::createInstance() {
    return create();
}

bool ComController::init() {
    setName("BTComController");
    return true;
}

void ComController::onEnter() {
    // Without an owner there is no node to schedule, and entering does nothing.
    if (_owner) _owner->scheduleUpdate();
}

}  // namespace studio
