/*
 * Owns the one installed script engine and sends node events to it. setEngine keeps the engine
 * pointer and the Ref observer in step. The three senders differ in how they treat the engine's
 * call-from-script flag: one clears it, one respects it, one ignores it. Without an engine they
 * send nothing.
 */
#include "bolt/director/script/ScriptEngineRegistry.h"

#include <new>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace script_registry_detail {

ScriptEngineRegistry* instance = nullptr;

int sendNodeEventTo(ScriptEngineProtocol* engine, void* node, int action) {
    // Points at the parameter on this frame, which is enough because the event is handled before
    // the call returns.
    ScriptObjectData data{node, &action};
    ScriptEngineEvent event{kScriptEventNode, &data};
    return engine->sendScriptEvent(&event);
}

}  // namespace script_registry_detail

ScriptEngineRegistry* ScriptEngineRegistry::getInstance() {
    if (!script_registry_detail::instance) {
        script_registry_detail::instance = new (std::nothrow) ScriptEngineRegistry();
        if (!script_registry_detail::instance) printLog("ScriptEngineRegistry: out of memory");
    }
    return script_registry_detail::instance;
}

void ScriptEngineRegistry::destroyInstance() {
    delete script_registry_detail::instance;
    script_registry_detail::instance = nullptr;
}

ScriptEngineRegistry::~ScriptEngineRegistry() {
    setEngine(nullptr);
}

void ScriptEngineRegistry::setEngine(ScriptEngineProtocol* engine) {
    // Installing the same engine again must stop here, or the delete below would destroy the
    // engine being installed.
    if (engine == _engine) return;
    // Objects that die while the old engine is torn down must not report to it.
    Ref::setScriptObjectObserver(nullptr);
    ScriptEngineProtocol* old = _engine;
    // Cleared before the delete, so node events raised during teardown find no engine.
    _engine = nullptr;
    delete old;
    _engine = engine;
    Ref::setScriptObjectObserver(engine);
}

bool ScriptEngineRegistry::sendNodeEventChecked(void* node, int action) {
    ScriptEngineRegistry* registry = getInstance();
    ScriptEngineProtocol* engine = registry ? registry->_engine : nullptr;
    if (!engine) return false;
    if (engine->hasCallFromScriptFlag()) {
        // The flag holds back one event: the call that finds it set sends nothing, and the next
        // one sends unless it was set again.
        engine->setCallFromScriptFlag(false);
        return false;
    }
    return script_registry_detail::sendNodeEventTo(engine, node, action) != 0;
}

bool ScriptEngineRegistry::sendNodeEventIfNotFromScript(void* node, int action) {
    ScriptEngineRegistry* registry = getInstance();
    ScriptEngineProtocol* engine = registry ? registry->_engine : nullptr;
    // The flag is left as it is, so it holds back later events too until something clears it.
    if (!engine || engine->hasCallFromScriptFlag()) return false;
    return script_registry_detail::sendNodeEventTo(engine, node, action) != 0;
}

void ScriptEngineRegistry::sendNodeEvent(void* node, int action) {
    ScriptEngineRegistry* registry = getInstance();
    ScriptEngineProtocol* engine = registry ? registry->_engine : nullptr;
    if (engine) script_registry_detail::sendNodeEventTo(engine, node, action);
}

}  // namespace bolt
