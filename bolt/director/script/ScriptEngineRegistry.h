#pragma once

#include "bolt/director/script/ScriptEngineProtocol.h"

namespace bolt {

// Holds the one installed script engine and owns it. Main thread only.
class ScriptEngineRegistry {
public:
    // Made on first use, with no engine.
    static ScriptEngineRegistry* getInstance();
    // Deletes the installed engine and the registry; the next getInstance makes an empty one.
    static void destroyInstance();

    ScriptEngineProtocol* getEngine() const { return _engine; }
    // A different engine replaces (and deletes) the installed one; the same engine again is a no-op.
    // The engine also becomes the observer of dying Refs.
    void setEngine(ScriptEngineProtocol* engine);

    // Node events, as a kind-0 event {node, &action}. Without an installed engine nothing is sent
    // and the answer is false.
    //
    // For nodes made under an engine of kind 2, before the node's own work: a set called-from-script
    // flag is cleared and nothing is sent; otherwise whether the engine handled the event.
    static bool sendNodeEventChecked(void* node, int action);
    // The same, but a set flag is left set.
    static bool sendNodeEventIfNotFromScript(void* node, int action);
    // For nodes made under an engine of kind 1, after the node's own work; the answer is ignored.
    static void sendNodeEvent(void* node, int action);

private:
    ScriptEngineRegistry() = default;
    ~ScriptEngineRegistry();
    ScriptEngineRegistry(const ScriptEngineRegistry&) = delete;
    ScriptEngineRegistry& operator=(const ScriptEngineRegistry&) = delete;

    ScriptEngineProtocol* _engine = nullptr;
};

}  // namespace bolt
