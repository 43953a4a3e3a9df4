#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"

#include <algorithm>
#include <new>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"

namespace bolt {
namespace script_handler_mgr_detail {
ScriptHandlerMgr* instance = nullptr;

// Ids go back to the engine that made them; without an engine there is nothing to release.
void releaseHandler(int handler) {
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->releaseScriptHandler(handler);
}
}  // namespace script_handler_mgr_detail

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!script_handler_mgr_detail::instance) script_handler_mgr_detail::instance = new ScriptHandlerMgr();
    return script_handler_mgr_detail::instance;
}

void ScriptHandlerMgr::destroyInstance() {
    delete script_handler_mgr_detail::instance;
    script_handler_mgr_detail::instance = nullptr;
}

int ScriptHandlerMgr::findObjectHandler(void* object, HandlerType kind) {
    if (!object || _objectHandlers.empty()) return 0;
    auto found = _objectHandlers.find(object);
    if (found == _objectHandlers.end()) return 0;
    for (const HandlerPair& pair : found->second) {
        if (pair.first == int(kind)) return pair.second;
    }
    return 0;
}

void ScriptHandlerMgr::registerScriptHandler(void* object, int handler, HandlerType kind) {
    if (!object) return;
    unregisterScriptHandler(object, kind);
    _objectHandlers[object].emplace_back(int(kind), handler);
}

void ScriptHandlerMgr::unregisterScriptHandler(void* object, HandlerType kind) {
    auto found = _objectHandlers.find(object);
    if (found == _objectHandlers.end()) return;
    HandlerList& list = found->second;
    auto pair =
        std::find_if(list.begin(), list.end(), [&](const HandlerPair& p) { return p.first == int(kind); });
    if (pair == list.end()) return;
    int handler = pair->second;
    list.erase(pair);
    script_handler_mgr_detail::releaseHandler(handler);
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    if (!object || _objectHandlers.empty()) return;
    auto found = _objectHandlers.find(object);
    if (found == _objectHandlers.end()) return;
    // Out of the map first: releasing may run code that looks the object up again.
    HandlerList list = std::move(found->second);
    _objectHandlers.erase(found);
    for (const HandlerPair& pair : list) script_handler_mgr_detail::releaseHandler(pair.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::registerCustomHandler(void* object, int handler) {
    // Custom kinds start at 10000 and stay above every custom kind the object already has, so they
    // never land on a built-in kind or on one of its other custom kinds.
    int kind = int(HandlerType::CustomKindBase);
    HandlerList& list = _objectHandlers[object];
    for (const HandlerPair& pair : list) {
        if (pair.first >= kind) kind = pair.first + 1;
    }
    list.emplace_back(kind, handler);
    return HandlerType(kind);
}

// ---- the script call-function action ----

LuaCallFunc* LuaCallFunc::create(const Callback& callback) {
    auto* action = new (std::nothrow) LuaCallFunc();
    if (!action) return nullptr;
    if (!action->initWithCallback(callback)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

LuaCallFunc::~LuaCallFunc() {
    // A copy made by clone holds an id although scripts never saw it, so the engine would not hear
    // of its death; without this its id would pass to the next object at the same address.
    if (ScriptHandlerMgr* mgr = script_handler_mgr_detail::instance) mgr->removeObjectAllHandlers(this);
}

bool LuaCallFunc::initWithCallback(const Callback& callback) {
    _functionLua = callback;
    return true;
}

void LuaCallFunc::execute() {
    if (_functionLua) {
        _functionLua(this, _target);
    } else {
        CallFuncN::execute();
    }
}

LuaCallFunc* LuaCallFunc::clone() const {
    auto* self = const_cast<LuaCallFunc*>(this);
    int handler =
        ScriptHandlerMgr::getInstance()->findObjectHandler(self, ScriptHandlerMgr::HandlerType::CallFuncRun);
    if (handler == 0) return nullptr;
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy) return nullptr;
    if (_functionLua) copy->initWithCallback(_functionLua);
    copy->autorelease();

    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    int duplicate = engine ? engine->duplicateScriptHandler(handler) : 0;
    if (duplicate > 0) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(copy, duplicate,
                                                               ScriptHandlerMgr::HandlerType::CallFuncRun);
    }
    return copy;
}

}  // namespace bolt
