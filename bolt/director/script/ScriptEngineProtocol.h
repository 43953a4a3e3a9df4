#pragma once

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

// A script language as the engine sees it: engine code reaches scripts only through this interface
// and the registry that holds the one installed engine. It is also the observer that every dying
// Ref reports to, so installing an engine wires the reference-counting root to it.
class ScriptEngineProtocol : public ScriptObjectObserver {
public:
    ~ScriptEngineProtocol() override = default;

    // 0 none, 1 Lua, 2 an engine that hears of every object's destruction and takes node events
    // before the node's own processing.
    int getScriptKind() override = 0;
    // The object is being destroyed: drop its script-side references and handler ids.
    void forgetScriptObject(Ref* object) override = 0;

    // The handler id is no longer needed.
    virtual void releaseScriptHandler(int handler) = 0;
    // A new handler id for the same script function.
    virtual int duplicateScriptHandler(int handler) = 0;

    // 0 on success.
    virtual int runString(const char* code) = 0;
    virtual int runScriptFile(const char* filename) = 0;
    virtual int callGlobalFunction(const char* functionName) = 0;

    // Non-zero when a script handled the event; 0 for a null event and for kinds not handled.
    virtual int sendScriptEvent(ScriptEngineEvent* event) = 0;

    // An assertion failed while a script call was running; true when the engine reported it.
    virtual bool reportScriptAssert(const char* message) { return false; }
    // Whether the current native call was made by the script side.
    virtual void setCallFromScriptFlag(bool fromScript) {}
    virtual bool hasCallFromScriptFlag() { return false; }
    // Hands a configuration text to the scripts.
    virtual bool parseConfigViaScript(int configType, const char* text) { return false; }
};

}  // namespace bolt
