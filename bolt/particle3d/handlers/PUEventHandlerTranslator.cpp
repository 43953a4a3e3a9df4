/*
 * Plugs the event handler family into the shared component translation. The struct supplies the
 * registry lookups and the attach step, while translateComponentNode checks the node and walks its
 * children.
 */
#include "bolt/particle3d/handlers/PUEventHandlerTranslator.h"

#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"
#include "bolt/particle3d/observers/PUComponentTranslation.h"
#include "bolt/particle3d/observers/PUObserver.h"

namespace bolt {

namespace event_handler_translator_detail {

struct EventHandlerFamily {
    using Component = PUEventHandler;
    using Parent = PUObserver;
    static PUScriptTranslator* kindTranslator(const std::string& type) {
        return PUEventHandlerRegistry::getInstance()->getTranslator(type);
    }
    static PUEventHandler* create(const std::string& type) {
        return PUEventHandlerRegistry::getInstance()->createEventHandler(type);
    }
    static void setType(PUEventHandler* handler, const std::string& type) {
        handler->setEventHandlerType(type);
    }
    // The observer retains the handler here; a handler with no enclosing observer stays merely
    // autoreleased.
    static void attach(PUObserver* observer, PUEventHandler* handler) { observer->addEventHandler(handler); }
};

// Handlers have no properties common to every kind.
bool noCommonProperty(PUEventHandler*, PUPropertyAbstractNode*) {
    // False passes the property on to the kind's translator.
    return false;
}

}  // namespace event_handler_translator_detail

void PUEventHandlerTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace event_handler_translator_detail;
    // Replaced on each call, by null too when nothing was built. The pointer is not retained.
    _eventHandler = translateComponentNode<EventHandlerFamily>(compiler, node, &noCommonProperty);
}

}  // namespace bolt
