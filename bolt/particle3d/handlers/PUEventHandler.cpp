/*
 * Copies a handler's base settings onto another handler that the caller has already created.
 */
#include "bolt/particle3d/handlers/PUEventHandler.h"

namespace bolt {

void PUEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    eventHandler->_name = _name;
    eventHandler->_observer = _observer;
    eventHandler->_scale = _scale;
}

}  // namespace bolt
