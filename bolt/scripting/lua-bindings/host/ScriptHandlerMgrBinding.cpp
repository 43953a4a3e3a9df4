// The script table "ScriptHandlerMgr".

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace script_handler_mgr_binding {

using bolt::ScriptHandlerMgr;

// Turns a Lua number into an int kind by dropping the fraction, so 2.9 gives 2. The range test
// comes first because casting a double that int cannot hold is undefined. It is written negated so
// that NaN, which fails both comparisons, also gives -1, a value no HandlerType uses. Both bounds
// are exclusive, so -2147483648 itself gives -1 too.
int kindArgument(lua_State* L, int lo) {
    lua_Number n = tolua_tonumber(L, lo, 0);
    if (!(n > -2147483648.0 && n < 2147483648.0)) return -1;
    return static_cast<int>(n);
}

int getInstance(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        // The leading "#f" makes tolua++ build an argument error from err, so err must be the one
        // the failed check filled in.
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    // The manager is not a bt.Ref and has no refid, so it goes through tolua++'s plain push;
    // toluafix_forget_plain_object is what empties such a userdata.
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// Called from scripts as manager:registerScriptHandler(object, function, kind), so the manager is
// argument 1. A fifth argument is refused.
int registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "bt.Ref", 0, &err) ||
        !toluafix_check_function(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    auto* self = bolt::lua_binding::receiver<ScriptHandlerMgr>(L, "ScriptHandlerMgr");
    if (!self) {
        // No "#" prefix here: the text is raised as it stands, which is why a null err will do.
        tolua_error(
            L,
            "invalid 'scriptHanlderMgr' in function 'tolua_Bolt_ScriptHandlerMgr_registerScriptHandler00'\n",
            nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    int kind = kindArgument(L, 4);
    // Stored only after every check has passed, since the id keeps the function in the registry
    // until it is released. Each call takes a new id, even for a function stored before.
    int handler = toluafix_store_function(L, 3, 0);
    // A C++ exception must not unwind through the Lua interpreter's C frames, so the manager is
    // called inside the guard. The 0 is the count of Lua results.
    return bolt::luaCatchException(L, [&] {
        self->registerScriptHandler(object, handler, kind);
        return 0;
    });
}

int unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "bt.Ref", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    auto* self = bolt::lua_binding::receiver<ScriptHandlerMgr>(L, "ScriptHandlerMgr");
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function "
                    "'tolua_Bolt_ScriptHandlerMgr_unregisterScriptHandler00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    // Converted as at registration, so 2.9 finds what was bound under 2.
    int kind = kindArgument(L, 3);
    return bolt::luaCatchException(L, [&] {
        self->unregisterScriptHandler(object, kind);
        return 0;
    });
}

int removeObjectAllHandlers(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "bt.Ref", 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    auto* self = bolt::lua_binding::receiver<ScriptHandlerMgr>(L, "ScriptHandlerMgr");
    if (!self) {
        tolua_error(L,
                    "invalid 'scriptHanlderMgr' in function "
                    "'tolua_Bolt_ScriptHandlerMgr_removeObjectAllHandlers00'\n",
                    nullptr);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    return bolt::luaCatchException(L, [&] {
        self->removeObjectAllHandlers(object);
        return 0;
    });
}

}  // namespace script_handler_mgr_binding

// Type names are registered before the class that uses them, and each tolua_beginmodule needs its
// tolua_endmodule to keep the Lua stack balanced.
int lua_bolt_open_script_handler_mgr(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "bt.Ref");
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The null collector means that collecting the userdata never frees the manager.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    // The manager lives for the whole process and is no engine object: there is nothing to hold.
    tolua_function(L, "getInstance", script_handler_mgr_binding::getInstance);
    tolua_function(L, "registerScriptHandler", script_handler_mgr_binding::registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", script_handler_mgr_binding::unregisterScriptHandler);
    tolua_function(L, "removeObjectAllHandlers", script_handler_mgr_binding::removeObjectAllHandlers);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
