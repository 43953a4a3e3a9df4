/*
 * Builds components in two steps, construction then init(), and hands them out autoreleased, so a
 * caller that keeps one must retain it.
 */
#include "bolt/scene/nodes/Component.h"

#include <new>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

Component::Component() {
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    // Read once: a component built while no engine is set keeps 0.
    _scriptType = engine ? engine->getScriptKind() : 0;
}

Component::~Component() = default;

void Component::setOwner(Node* owner) {
    _owner = owner;
}

}  // namespace bolt
