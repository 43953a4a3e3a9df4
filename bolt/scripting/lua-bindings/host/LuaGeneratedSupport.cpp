#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"

#include <cstdio>
#include <exception>

namespace bolt::lua_binding {

int callWrapper(lua_State* L, const WrapperInfo& info, WrapperBody body) {
    const bool silent = info.style == WrapperStyle::Silent;
    const CallFrame frame = enterCall(__builtin_frame_address(0));
    void* self = nullptr;
    if (info.selfType != nullptr) {
        self = receiverObject(L, info.selfType);
        if (self == nullptr) {
            if (silent) return 0;
            return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
        }
        if (info.heldReceiver != nullptr) holdReceiver(frame, info.heldReceiver(self));
    }
    const int argc = lua_gettop(L) - 1;
    int expected = 0;
    int results = 0;
    char message[512];
    message[0] = '\0';
    bool threw = false;
    try {
        results = body(L, self, argc, &expected);
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof(message), "%s", e.what());
        threw = true;
    } catch (...) {
        std::snprintf(message, sizeof(message), "unknown native exception");
        threw = true;
    }
    // Errors are raised here, after every native object of the call is gone and the receiver let
    // go: the interpreter unwinds with longjmp and would skip their destructors.
    leaveCall(frame);
    if (threw) return luaL_error(L, "native exception: %s", message);
    if (results >= 0) return results;
    if (silent) return 0;
    if (results == kInvalidArguments) {
        return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
    }
    return luaL_error(L, info.countFormat, info.scriptName, argc, expected);
}

const char* scriptTypeNameOf(const std::type_info& dynamicType, const char* declaredType) {
    auto found = scriptTypeNameByTypeId.find(dynamicType.name());
    return found != scriptTypeNameByTypeId.end() ? found->second.c_str() : declaredType;
}

}  // namespace bolt::lua_binding
