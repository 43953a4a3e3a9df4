/*
 * Gives Lua scripts the table bt.Store, whose functions check and convert their arguments and hand
 * them to the native shared Store. lua_bolt_open_store builds the table, and firstArgument lets
 * the functions that take arguments accept both call forms. Script functions passed in become
 * event handlers through handlerFor, and store events travel back through them. Unusable arguments
 * are ignored by some calls, answered with false by others, and raise a Lua error in the setters
 * and the listener registration.
 */
#include "services/store/StoreLua.h"

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "services/store/Store.h"

namespace {

using bolt::extra::Store;

// Limits on what scripts hand in.
constexpr size_t kMaxIdentifiers = 1000;
constexpr size_t kMaxIdentifierLength = 256;
constexpr size_t kMaxUrlLength = 2048;

// Functions may be called as bt.Store:name(...) or bt.Store.name(...): skip the table itself.
int firstArgument(lua_State* L) {
    // Store is compared by identity with what bt.Store holds now: bt.Store:purchase("x") has the
    // table at 1 and "x" at 2, giving 2, while bt.Store.purchase("x") gives 1. Both pushes are
    // popped again, so absent arguments still read as none.
    lua_getglobal(L, "bt");
    int first = 1;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "Store");
        if (lua_rawequal(L, 1, -1)) first = 2;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return first;
}

// A script function as a store event handler, kept as a handler id for as long as the handler
// lives. It is called on the main interpreter whichever state registered it (a coroutine's may be
// collected by then), through the engine's stack, which reports a script error like any other
// callback's; once that interpreter is gone the handler does nothing.
Store::EventHandler handlerFor(lua_State* L, int index) {
    const bolt::LuaCallbackOrigin origin(L);
    // Copies of the returned handler share this one id, so the script function is released once,
    // when the last copy goes. The deleter holds its own origin and skips the release if the
    // interpreter is gone.
    auto handler = std::shared_ptr<int>(new int(toluafix_store_function(L, index, 0)), [origin](int* id) {
        if (bolt::LuaStack* stack = origin.liveStack()) stack->releaseScriptHandler(*id);
        delete id;
    });
    return [origin, handler](const bolt::ValueMap& event) {
        bolt::LuaStack* stack = origin.liveStack();
        if (!stack) return;
        ValueMap_to_luaval(stack->getLuaState(), event);
        stack->callHandler(*handler, 1);
    };
}

bool identifierArg(lua_State* L, int index, std::string& out) {
    // Numbers count as identifiers too: lua_tolstring rewrites the stack slot as a string, so 42
    // comes out as "42".
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text || length == 0 || length > kMaxIdentifierLength) return false;
    out.assign(text, length);
    return true;
}

int sharedStore(lua_State* L) {
    Store::sharedStore();
    lua_getglobal(L, "bt");
    lua_getfield(L, -1, "Store");
    return 1;
}

int purgeSharedStore(lua_State*) {
    Store::purgeSharedStore();
    return 0;
}

int postInitWithTransactionListener(lua_State* L) {
    const int a = firstArgument(L);
    if (!lua_isfunction(L, a)) return luaL_argerror(L, a, "a function");
    Store::sharedStore()->postInitWithTransactionListener(handlerFor(L, a));
    return 0;
}

int canMakePurchases(lua_State* L) {
    lua_pushboolean(L, Store::sharedStore()->canMakePurchases());
    return 1;
}

int loadProducts(lua_State* L) {
    const int a = firstArgument(L);
    // Wrong argument kinds are ignored, as is a load while one is pending.
    if (!lua_istable(L, a) || !lua_isfunction(L, a + 1)) return 0;
    std::vector<std::string> identifiers;
    const size_t count = lua_objlen(L, a);
    // The limit counts accepted identifiers, not entries: {"a", "", 7} yields "a" and "7".
    // lua_rawgeti pushes a copy, so turning 7 into a string leaves the script's table unchanged.
    for (size_t i = 1; i <= count && identifiers.size() < kMaxIdentifiers; ++i) {
        lua_rawgeti(L, a, static_cast<int>(i));
        std::string id;
        if (identifierArg(L, -1, id)) identifiers.push_back(id);
        lua_pop(L, 1);
    }
    Store::sharedStore()->loadProducts(identifiers, handlerFor(L, a + 1));
    return 0;
}

int cancelLoadProducts(lua_State*) {
    Store::sharedStore()->cancelLoadProducts();
    return 0;
}

int isProductLoaded(lua_State* L) {
    std::string id;
    // An unusable identifier ends the expression at &&, so the store is not asked and the script
    // gets false; purchase does the same.
    lua_pushboolean(L, identifierArg(L, firstArgument(L), id) && Store::sharedStore()->isProductLoaded(id));
    return 1;
}

int purchase(lua_State* L) {
    std::string id;
    lua_pushboolean(L, identifierArg(L, firstArgument(L), id) && Store::sharedStore()->purchase(id));
    return 1;
}

int restore(lua_State*) {
    Store::sharedStore()->restore();
    return 0;
}

int finishTransaction(lua_State* L) {
    const int a = firstArgument(L);
    // Stricter than identifierArg about type, as a number is ignored here, but looser about
    // length: an empty string still reaches the store. One over 256 bytes is dropped silently.
    if (lua_type(L, a) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, a, &length);
    if (length <= kMaxIdentifierLength) Store::sharedStore()->finishTransaction(std::string(text, length));
    return 0;
}

int getReceiptVerifyMode(lua_State* L) {
    lua_pushinteger(L, Store::sharedStore()->getReceiptVerifyMode());
    return 1;
}

int setReceiptVerifyMode(lua_State* L) {
    const int a = firstArgument(L);
    const int mode = static_cast<int>(luaL_checkinteger(L, a));
    if (mode < 0 || mode > 2) return luaL_argerror(L, a, "a receipt verify mode (0, 1 or 2)");
    // Sandbox is the default, so only an explicit false (or nothing but that) turns it off: (2)
    // and (2, nil) give true, and so does (2, 0), because 0 is true in Lua.
    const bool sandbox = lua_isnoneornil(L, a + 1) ? true : lua_toboolean(L, a + 1) != 0;
    Store::sharedStore()->setReceiptVerifyMode(mode, sandbox);
    return 0;
}

int getReceiptVerifyServerUrl(lua_State* L) {
    const std::string url = Store::sharedStore()->getReceiptVerifyServerUrl();
    if (url.empty()) lua_pushnil(L);
    else lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int setReceiptVerifyServerUrl(lua_State* L) {
    const int a = firstArgument(L);
    size_t length = 0;
    // This check and the next can raise a Lua error, which may jump past C++ destructors, so the
    // std::string is built only after both.
    const char* text = luaL_checklstring(L, a, &length);
    if (length > kMaxUrlLength) return luaL_argerror(L, a, "a URL of at most 2048 bytes");
    Store::sharedStore()->setReceiptVerifyServerUrl(std::string(text, length));
    return 0;
}

}  // namespace

void lua_bolt_open_store(lua_State* L) {
    lua_getglobal(L, "bt");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setglobal pops what it stores; the extra reference keeps bt on the stack for the
        // fields set below.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "bt");
    }
    static const luaL_Reg functions[] = {
        {"sharedStore", sharedStore},
        {"purgeSharedStore", purgeSharedStore},
        {"postInitWithTransactionListener", postInitWithTransactionListener},
        {"canMakePurchases", canMakePurchases},
        {"loadProducts", loadProducts},
        {"cancelLoadProducts", cancelLoadProducts},
        {"isProductLoaded", isProductLoaded},
        {"purchase", purchase},
        {"restore", restore},
        {"finishTransaction", finishTransaction},
        {"getReceiptVerifyMode", getReceiptVerifyMode},
        {"setReceiptVerifyMode", setReceiptVerifyMode},
        {"getReceiptVerifyServerUrl", getReceiptVerifyServerUrl},
        {"setReceiptVerifyServerUrl", setReceiptVerifyServerUrl},
    };
    lua_newtable(L);
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_setfield(L, -2, "Store");
    static const std::pair<const char*, int> constants[] = {
        {"BTStoreReceiptVerifyModeNone", 0},           {"BTStoreReceiptVerifyModeDevice", 1},
        {"BTStoreReceiptVerifyModeServer", 2},         {"BTStoreReceiptVerifyStatusOK", 0},
        {"BTStoreReceiptVerifyStatusNone", -1},        {"BTStoreReceiptVerifyStatusInvalidResult", -2},
        {"BTStoreReceiptVerifyStatusRequestFailed", -3}, {"BTStoreReceiptVerifyStatusInvalidReceipt", -4},
        {"BTStoreReceiptVerifyStatusUnknownError", -5},
    };
    // Storing the Store table popped it, so bt is on top again and the constants land in bt
    // itself.
    for (const auto& c : constants) {
        lua_pushinteger(L, c.second);
        lua_setfield(L, -2, c.first);
    }
    lua_pop(L, 1);
}
