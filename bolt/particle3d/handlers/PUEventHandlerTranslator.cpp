#include "bolt/particle3d/handlers/PUEventHandlerTranslator.h"

#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"
#include "bolt/particle3d/observers/PUComponentChildren.h"
#include "bolt/particle3d/observers/PUObserver.h"

namespace bolt {

void PUEventHandlerTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    _eventHandler = nullptr;
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // The compiler takes the first word after the keyword as the object's name: here, the type.
    const std::string& type = object->name;
    if (type.empty()) {
        return;
    }
    PUEventHandlerRegistry* registry = PUEventHandlerRegistry::getInstance();
    PUScriptTranslator* kindTranslator = registry->getTranslator(type);
    PUEventHandler* handler = kindTranslator != nullptr ? registry->createEventHandler(type) : nullptr;
    if (handler == nullptr) {
        return;
    }
    _eventHandler = handler;
    handler->setEventHandlerType(type);
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PUObserver*>(object->parent->context)->addEventHandler(handler);
    }
    if (!object->values.empty()) {
        handler->setName(object->values.front()->getText());
    }
    object->context = handler;

    translateComponentChildren(compiler, object, kindTranslator,
                               [](PUPropertyAbstractNode*) { return false; });
}

}  // namespace bolt
