/*
 * Passes the progress of an armature load to the script function registered under this object, and
 * drops that registration with the object.
 */
#include "bolt/scripting/lua-bindings/studio/LuaArmatureWrapper.h"

#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"

namespace studio {

LuaArmatureWrapper::~LuaArmatureWrapper() {
    bolt::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float percent) {
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    if (engine == nullptr) return;
    if (bolt::ScriptHandlerMgr::getInstance()->findObjectHandler(
            this, bolt::ScriptHandlerMgr::HandlerType::ArmatureEvent) == 0)
        return;
    // The 2 marks load progress; movement and frame events use 0 and 1. The record points at this
    // call's own parameter, so it is valid only until the call returns.
    bolt::LuaEventArmatureData record{2, &percent};
    bolt::BasicScriptData data(this, &record);
    engine->handleScriptEvent(static_cast<int>(bolt::ScriptHandlerMgr::HandlerType::ArmatureEvent), &data);
}

}  // namespace studio
