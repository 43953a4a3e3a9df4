// The plug-in layer's hand-written script functions: result callbacks, calls by operation name
// and the info-table conversion.

#include "bolt/scripting/lua-bindings/plugin/LuaPluginManual.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "bolt/scripting/lua-bindings/auto/lua_bolt_plugin_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/ProtocolAds.h"
#include "plugin/protocols/ProtocolIAP.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolSocial.h"
#include "plugin/protocols/ProtocolUser.h"

namespace bolt {
namespace plugin_manual {

using plugin::FacebookAgent;
using plugin::PluginCallback;
using plugin::PluginParam;
using plugin::PluginProtocol;
using plugin::ProtocolAds;
using plugin::ProtocolIAP;
using plugin::ProtocolShare;
using plugin::ProtocolSocial;
using plugin::ProtocolUser;

// With no engine left there is nothing to release, so the call does nothing. Plug-in results and
// plug-in destruction both end up here and may come when the engine is already gone.
void releaseHandler(int handler) {
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->releaseScriptHandler(handler);
}

// Delivers (code, message) to a script function; a one-shot adapter releases its handler after
// the first delivery and delivers nothing after that.
PluginCallback makeAdapter(lua_State* L, int handler, bool oneShot) {
    // The flag lives on the heap because a PluginCallback can be copied: all copies made from one
    // adapter share it, so a delivery through one copy silences the others too. For a persistent
    // adapter it stays false, and its handler is released through handlerIds instead.
    auto released = std::make_shared<bool>(false);
    // The callback holds the origin of the Lua state rather than the raw pointer, since a result
    // may arrive long after the script call has returned. The stack is asked for again at each
    // delivery.
    return [origin = LuaCallbackOrigin(L), handler, oneShot, released](int code, std::string& message) {
        if (*released) return;
        // Without a live stack the result is dropped, but the one-shot branch below still runs, so
        // the adapter counts as used up.
        if (LuaStack* stack = origin.liveStack()) {
            stack->pushInteger(code);
            // The text up to its first NUL, as scripts have always received it.
            stack->pushString(message.c_str());
            // The 2 is the number of arguments pushed above, code first and message second; it
            // must change with them.
            stack->callHandler(handler, 2);
        }
        // The release waits until the handler has run, because callHandler needs the stored
        // function. The flag is set before the release, so that no later delivery can use an id
        // that is no longer valid.
        if (oneShot) {
            *released = true;
            releaseHandler(handler);
        }
    };
}

// The persistent handler of each plug-in object, by identity.
std::map<const PluginProtocol*, int>& handlerIds() {
    // An id of 0 means that no handler is set. Such entries do occur, as getCallback creates one
    // when it looks up a plug-in without a handler, so readers of the map test the value as well
    // as the key. One-shot handlers are never entered here.
    static std::map<const PluginProtocol*, int> ids;
    return ids;
}

// A destroyed plug-in: its persistent handler is released, so that a new plug-in at the same
// address never meets it. (The script objects that pointed to it are emptied as those of every
// counted object are: a later call on one does nothing.)
void forgetProtocol(PluginProtocol* protocol) {
    // Runs as the destruction observer set in lua_bolt_open_plugin_module. The pointer serves only
    // as a map key and is not dereferenced, which matters because the object is being destroyed.
    auto& ids = handlerIds();
    auto entry = ids.find(protocol);
    if (entry != ids.end()) {
        if (entry->second != 0) releaseHandler(entry->second);
        ids.erase(entry);
    }
}

// Reads the receiver, argument 1, as the base plug-in type, for the functions that work on
// plug-ins of different kinds. Callers test the result for null before using it.
PluginProtocol* protocolAt(lua_State* L) {
    return lua_binding::receiver<PluginProtocol>(L, "plugin.PluginProtocol");
}

// Stores the script function, wraps it in a persistent adapter and hands that to the plug-in, then
// records the id so that getCallback, the next setCallback or forgetProtocol can find it. The
// count of 2 is the plug-in plus the function.
int PluginProtocol_setCallback(lua_State* L) {
    PluginProtocol* object = protocolAt(L);
    if (!object || lua_gettop(L) != 2) return 0;
    // An id of 0 means that nothing was stored, so returning here leaves the earlier callback and
    // its map entry as they were.
    const int handler = toluafix_store_function(L, 2, 0);
    if (handler == 0) return 0;
    PluginCallback adapter = makeAdapter(L, handler, false);
    // The kinds that report results; an analytics plug-in reports none.
    if (auto* iap = dynamic_cast<ProtocolIAP*>(object)) {
        iap->setCallback(adapter);
    } else if (auto* ads = dynamic_cast<ProtocolAds*>(object)) {
        ads->setCallback(adapter);
    } else if (auto* share = dynamic_cast<ProtocolShare*>(object)) {
        share->setCallback(adapter);
    } else if (auto* social = dynamic_cast<ProtocolSocial*>(object)) {
        social->setCallback(adapter);
    } else if (auto* user = dynamic_cast<ProtocolUser*>(object)) {
        user->setCallback(adapter);
    } else {
        // No plug-in took the adapter, so the handler stored above has no owner and must be given
        // back here. The map is not touched.
        releaseHandler(handler);
        return 0;
    }
    auto& ids = handlerIds();
    auto previous = ids.find(object);
    // The old handler is released only after the plug-in has received the new adapter; the other
    // way round, the plug-in would for a moment hold a callback with a released id.
    if (previous != ids.end() && previous->second != 0) releaseHandler(previous->second);
    ids[object] = handler;
    return 0;
}

// Gives the script the function last passed to setCallback. It returns no value when there is no
// handler or no engine; functions given to login, share and the like are not found here.
int PluginProtocol_getCallback(lua_State* L) {
    PluginProtocol* object = protocolAt(L);
    if (!object || lua_gettop(L) != 1) return 0;
    // The subscript adds an entry of 0 for a plug-in that has none, which the other users of the
    // map accept as no handler. forgetProtocol erases such an entry with the plug-in.
    const int handler = handlerIds()[object];
    LuaEngine* engine = LuaEngine::peekInstance();
    if (handler == 0 || !engine) return 0;
    // The returned count must match what was really pushed, so it is 1 only when the handler still
    // leads to a function.
    return engine->getLuaStack()->pushHandlerFunction(handler) ? 1 : 0;
}

// Picks the form by argument count, the receiver included: user:login() counts 1 and user:login(f)
// counts 2. Any other count does nothing.
int ProtocolUser_login(lua_State* L) {
    auto* user = lua_binding::receiver<ProtocolUser>(L, "plugin.ProtocolUser");
    const int count = lua_gettop(L);
    if (!user) return 0;
    if (count == 1) user->login();
    // The one-shot adapter owns the stored function and releases it after the first result, so
    // each login has a handler of its own and leaves the one from setCallback alone.
    if (count == 2) user->login(makeAdapter(L, toluafix_store_function(L, 2, 0), true));
    return 0;
}

// Follows the same counting as login: 1 is the plain form, 2 the form with a one-shot callback.
int ProtocolUser_logout(lua_State* L) {
    auto* user = lua_binding::receiver<ProtocolUser>(L, "plugin.ProtocolUser");
    const int count = lua_gettop(L);
    if (!user) return 0;
    if (count == 1) user->logout();
    if (count == 2) user->logout(makeAdapter(L, toluafix_store_function(L, 2, 0), true));
    return 0;
}

// An info table, then optionally a script function: the operation's plain form, or its form with a
// one-shot callback.
template <class Protocol, class Plain, class WithCallback>
int infoThenHandler(lua_State* L, const char* scriptType, Plain plain, WithCallback withCallback) {
    // Only Protocol is named by the callers; the two operations are deduced from their lambdas,
    // which choose the right overload of the plug-in's method. The script type name must fit
    // Protocol, as the receiver is checked against it.
    auto* protocol = lua_binding::receiver<Protocol>(L, scriptType);
    const int count = lua_gettop(L);
    std::map<std::string, std::string> info;
    // The table is converted before any function is stored. A call rejected here, for example with
    // a string in place of the table, therefore leaves no handler behind that nobody would
    // release.
    if (!protocol || count < 2 || count > 3 || !luaval_to_StringMap(L, 2, &info)) return 0;
    if (count == 2) plain(protocol, info);
    if (count == 3) withCallback(protocol, info, makeAdapter(L, toluafix_store_function(L, 3, 0), true));
    return 0;
}

using Info = std::map<std::string, std::string>;

int ProtocolShare_share(lua_State* L) {
    return infoThenHandler<ProtocolShare>(
        L, "plugin.ProtocolShare", [](ProtocolShare* p, const Info& info) { p->share(info); },
        [](ProtocolShare* p, const Info& info, PluginCallback cb) { p->share(info, std::move(cb)); });
}

// configDeveloperInfo of every kind but analytics: one info table.
template <class Protocol>
int configDeveloperInfo(lua_State* L, const char* scriptType) {
    // The receiver is tested before the count and the table, and the plug-in is called only when
    // all three hold; otherwise the call is silently ignored.
    auto* protocol = lua_binding::receiver<Protocol>(L, scriptType);
    std::map<std::string, std::string> info;
    if (protocol && lua_gettop(L) == 2 && luaval_to_StringMap(L, 2, &info)) protocol->configDeveloperInfo(info);
    return 0;
}
// This and the four wrappers below pair each C++ type with its script type name and give the
// shared template the plain signature that a luaL_Reg entry needs.
int ProtocolShare_configDeveloperInfo(lua_State* L) {
    return configDeveloperInfo<ProtocolShare>(L, "plugin.ProtocolShare");
}
int ProtocolUser_configDeveloperInfo(lua_State* L) {
    return configDeveloperInfo<ProtocolUser>(L, "plugin.ProtocolUser");
}
int ProtocolIAP_configDeveloperInfo(lua_State* L) {
    return configDeveloperInfo<ProtocolIAP>(L, "plugin.ProtocolIAP");
}
int ProtocolAds_configDeveloperInfo(lua_State* L) {
    return configDeveloperInfo<ProtocolAds>(L, "plugin.ProtocolAds");
}
int ProtocolSocial_configDeveloperInfo(lua_State* L) {
    return configDeveloperInfo<ProtocolSocial>(L, "plugin.ProtocolSocial");
}

// Takes exactly an info table and a position. Both must convert before the plug-in is called, so
// the default position of 0 is never passed on in place of a bad argument.
int ProtocolAds_showAds(lua_State* L) {
    auto* ads = lua_binding::receiver<ProtocolAds>(L, "plugin.ProtocolAds");
    std::map<std::string, std::string> info;
    int position = 0;
    if (ads && lua_gettop(L) == 3 && luaval_to_StringMap(L, 2, &info) && luaval_to_Int(L, 3, &position))
        ads->showAds(info, position);
    return 0;
}

// Needs the info table as its one argument besides the receiver, and does nothing without it.
int ProtocolAds_hideAds(lua_State* L) {
    auto* ads = lua_binding::receiver<ProtocolAds>(L, "plugin.ProtocolAds");
    std::map<std::string, std::string> info;
    if (ads && lua_gettop(L) == 2 && luaval_to_StringMap(L, 2, &info)) ads->hideAds(info);
    return 0;
}

// A call with the product table alone pays without a callback; with a function after it, the
// result goes to that function once.
int ProtocolIAP_payForProduct(lua_State* L) {
    return infoThenHandler<ProtocolIAP>(
        L, "plugin.ProtocolIAP", [](ProtocolIAP* p, const Info& info) { p->payForProduct(info); },
        [](ProtocolIAP* p, const Info& info, PluginCallback cb) { p->payForProduct(info, std::move(cb)); });
}

// Does by hand what infoThenHandler does for tables, because it takes an id and a score: count 3
// is the plain form, count 4 adds a one-shot callback.
int ProtocolSocial_submitScore(lua_State* L) {
    auto* social = lua_binding::receiver<ProtocolSocial>(L, "plugin.ProtocolSocial");
    const int count = lua_gettop(L);
    std::string id;
    // The width of long depends on the platform: 32 bits on Windows, 64 on other common 64-bit
    // systems. This limits the scores that can be passed on.
    long score = 0;
    if (!social || count < 3 || count > 4 || !luaval_to_String(L, 2, &id) || !luaval_to_Long(L, 3, &score))
        return 0;
    if (count == 3) social->submitScore(id.c_str(), score);
    // The function is stored only now, after the id and score have been accepted, so a rejected
    // call leaves no handler behind.
    if (count == 4) social->submitScore(id.c_str(), score, makeAdapter(L, toluafix_store_function(L, 4, 0), true));
    return 0;
}

// Takes the achievement's info table and an optional function, under the rules of infoThenHandler.
int ProtocolSocial_unlockAchievement(lua_State* L) {
    return infoThenHandler<ProtocolSocial>(
        L, "plugin.ProtocolSocial", [](ProtocolSocial* p, const Info& info) { p->unlockAchievement(info); },
        [](ProtocolSocial* p, const Info& info, PluginCallback cb) { p->unlockAchievement(info, std::move(cb)); });
}

// The social-network agent. Its functions take the agent as argument 1, as every method does.
FacebookAgent* agentAt(lua_State* L) {
    return lua_binding::receiver<FacebookAgent>(L, "plugin.FacebookAgent");
}

// Called on the class itself, as in plugin.FacebookAgent:getInstance(), which makes the count 1.
// The class argument is counted but not checked.
int FacebookAgent_getInstance(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    FacebookAgent* agent = FacebookAgent::getInstanceForScripts();
    // The script type registered for the C++ type is preferred; the literal name is used when the
    // map has no entry for it. The pushed object's type name decides which methods the script can
    // call on it.
    auto known = scriptTypeNameByTypeId.find(typeid(FacebookAgent).name());
    const char* type = known != scriptTypeNameByTypeId.end() ? known->second.c_str() : "plugin.FacebookAgent";
    if (agent) {
        tolua_pushusertype(L, agent, type);
    } else {
        // A missing agent becomes an explicit nil, so a correct call returns one value in either
        // case.
        lua_pushnil(L);
    }
    return 1;
}

// The function comes last in both forms: at index 2 when it stands alone, at index 3 after the
// permissions text. There is no form without a callback.
int FacebookAgent_login(lua_State* L) {
    FacebookAgent* agent = agentAt(L);
    const int count = lua_gettop(L);
    if (!agent) return 0;
    if (count == 2) agent->login(makeAdapter(L, toluafix_store_function(L, 2, 0), true));
    std::string permissions;
    if (count == 3 && luaval_to_String(L, 2, &permissions))
        agent->login(permissions, makeAdapter(L, toluafix_store_function(L, 3, 0), true));
    return 0;
}

// Expects the agent, path, method number, parameter table and function, five in all. The method
// number is passed on without a range check.
int FacebookAgent_api(lua_State* L) {
    FacebookAgent* agent = agentAt(L);
    std::string path;
    int method = 0;
    FacebookAgent::FBInfo params;
    if (agent && lua_gettop(L) == 5 && luaval_to_String(L, 2, &path) && luaval_to_Int(L, 3, &method) &&
        luaval_to_StringMap(L, 4, &params)) {
        // Evaluated only after all conversions have succeeded, so the function is stored only for
        // a request that is really made.
        agent->api(path, method, params, makeAdapter(L, toluafix_store_function(L, 5, 0), true));
    }
    return 0;
}

// share, dialog, webDialog and appRequest: an info table and a function.
template <void (FacebookAgent::*Operation)(FacebookAgent::FBInfo&, PluginCallback)>
int agentInfoWithCallback(lua_State* L) {
    // The operation is a template argument because a luaL_Reg entry holds a plain function pointer
    // and cannot carry a captured value. Each instantiation is thus a function of its own, and the
    // parameter's type selects the matching overload when the method's address is taken.
    FacebookAgent* agent = agentAt(L);
    FacebookAgent::FBInfo info;
    if (agent && lua_gettop(L) == 3 && luaval_to_StringMap(L, 2, &info))
        (agent->*Operation)(info, makeAdapter(L, toluafix_store_function(L, 3, 0), true));
    return 0;
}

// Accepts a name alone, a name with a number, a name with a table, or all three with the number
// before the table. Arguments that fit none of these log nothing.
int FacebookAgent_logEvent(lua_State* L) {
    FacebookAgent* agent = agentAt(L);
    const int count = lua_gettop(L);
    std::string name;
    if (!agent || count < 2 || count > 4 || !luaval_to_String(L, 2, &name)) return 0;
    double value = 0;
    FacebookAgent::FBInfo params;
    if (count == 2) {
        agent->logEvent(name);
    } else if (count == 3) {
        // A number first, then a table.
        if (luaval_to_Double(L, 3, &value)) {
            // The plug-in takes a float, which holds whole numbers exactly only up to 16777216; a
            // script value of 16777217 arrives as 16777216.
            agent->logEvent(name, static_cast<float>(value));
        } else if (luaval_to_StringMap(L, 3, &params)) {
            agent->logEvent(name, params);
        }
    } else if (luaval_to_Double(L, 3, &value) && luaval_to_StringMap(L, 4, &params)) {
        agent->logEvent(name, static_cast<float>(value), params);
    }
    return 0;
}

// Only the parameter table at index 4 is required to convert. The amount and currency are read
// leniently: an amount that is not a number becomes 0, and a currency that is neither text nor a
// number stays empty.
int FacebookAgent_logPurchase(lua_State* L) {
    FacebookAgent* agent = agentAt(L);
    FacebookAgent::FBInfo params;
    if (!agent || lua_gettop(L) != 4 || !luaval_to_StringMap(L, 4, &params)) return 0;
    const float amount = static_cast<float>(lua_tonumber(L, 2));
    std::string currency;
    // The type test keeps lua_tolstring from returning null, which must not reach assign. A number
    // is accepted and turned into text in its stack slot, which does no harm to an argument
    // already on its way out.
    if (lua_type(L, 3) == LUA_TSTRING || lua_type(L, 3) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 3, &length);
        currency.assign(text, length);
    }
    agent->logPurchase(amount, currency, params);
    return 0;
}

// Returns a boolean for a valid call and no value at all for a wrong count or table, which a
// script sees as nil.
int FacebookAgent_canPresentDialogWithParams(lua_State* L) {
    FacebookAgent* agent = agentAt(L);
    FacebookAgent::FBInfo info;
    if (!agent || lua_gettop(L) != 2 || !luaval_to_StringMap(L, 2, &info)) return 0;
    lua_pushboolean(L, agent->canPresentDialogWithParams(info));
    return 1;
}

// A script argument as a plug-in parameter; null for what has no parameter kind (an array table,
// nil, a function). Whole numbers in the int range become Int, other numbers Float.
std::unique_ptr<PluginParam> paramFrom(lua_State* L, int index) {
    // The argument passes through Value first, so that the choice below rests on one set of types
    // instead of raw Lua types.
    Value value;
    if (!luaval_to_Value(L, index, &value)) return nullptr;
    switch (value.getType()) {
        case Value::Type::BOOLEAN:
            return std::make_unique<PluginParam>(value.asBool());
        case Value::Type::STRING:
            return std::make_unique<PluginParam>(value.asString().c_str());
        case Value::Type::MAP: {
            std::map<std::string, std::string> strings;
            // A parameter table holds only text, so each value is written as its string form; a
            // number or boolean inside the table loses its type.
            for (const auto& entry : value.asValueMap()) strings[entry.first] = entry.second.asString();
            return std::make_unique<PluginParam>(strings);
        }
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: {
            const double number = value.asDouble();
            // For example, 3.0 becomes Int 3 and 3.5 becomes Float. 3000000000 is whole but above
            // 2147483647, so it becomes Float too, as do infinity and NaN, the latter because it
            // never equals itself. The range test must come before the cast, since converting an
            // out-of-range double to int is undefined.
            if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                return std::make_unique<PluginParam>(static_cast<int>(number));
            }
            return std::make_unique<PluginParam>(static_cast<float>(number));
        }
        default:
            return nullptr;
    }
}

using CallOperation = std::function<int(PluginProtocol*, const char*, std::vector<PluginParam*>&)>;

// Shared front end of the five call functions: it reads the plug-in, the operation name at index 2
// and the parameters from index 3 on. The given operation makes the typed call and returns how
// many results it pushed. A bad receiver or name returns no value.
int callPluginFuncWithParams(lua_State* L, const CallOperation& call) {
    PluginProtocol* object = protocolAt(L);
    const int count = lua_gettop(L);
    std::string name;
    if (!object || count < 2 || !luaval_to_String(L, 2, &name)) return 0;
    // The plug-in call wants raw pointers, so this second list owns the parameters until the call
    // has returned. The pointers are valid no longer than that. Growth of the list moves only the
    // owning pointers, not the parameters.
    std::vector<std::unique_ptr<PluginParam>> owned;
    std::vector<PluginParam*> params;
    for (int i = 3; i <= count; ++i) {
        // An argument that yields no parameter is skipped and the later ones move up: arguments 1,
        // nil, 2 reach the plug-in as two parameters, 1 and 2.
        if (auto param = paramFrom(L, i)) {
            // The raw pointer has to be taken before the move below, which leaves param empty.
            params.push_back(param.get());
            owned.push_back(std::move(param));
        }
    }
    return call(object, name.c_str(), params);
}

// The form without a result: it returns 0 to Lua whether or not the call was made.
int PluginProtocol_callFuncWithParam(lua_State* L) {
    return callPluginFuncWithParams(L,
                                    [](PluginProtocol* p, const char* n, std::vector<PluginParam*>& params) {
                                        p->callFuncWithParam(n, params);
                                        return 0;
                                    });
}
int PluginProtocol_callStringFuncWithParam(lua_State* L) {
    return callPluginFuncWithParams(L,
                                    [L](PluginProtocol* p, const char* n, std::vector<PluginParam*>& params) {
                                        const std::string result = p->callStringFuncWithParam(n, params);
                                        // Pushed with its length, so zero bytes inside the result
                                        // survive. Lua makes its own copy, and the local string
                                        // may go.
                                        lua_pushlstring(L, result.data(), result.size());
                                        return 1;
                                    });
}
int PluginProtocol_callIntFuncWithParam(lua_State* L) {
    return callPluginFuncWithParams(L,
                                    [L](PluginProtocol* p, const char* n, std::vector<PluginParam*>& params) {
                                        lua_pushnumber(L, p->callIntFuncWithParam(n, params));
                                        return 1;
                                    });
}
int PluginProtocol_callFloatFuncWithParam(lua_State* L) {
    return callPluginFuncWithParams(L,
                                    [L](PluginProtocol* p, const char* n, std::vector<PluginParam*>& params) {
                                        // The float is widened to a Lua number and keeps its
                                        // rounding: 0.1 from the plug-in shows up as about
                                        // 0.100000001.
                                        lua_pushnumber(L, p->callFloatFuncWithParam(n, params));
                                        return 1;
                                    });
}
int PluginProtocol_callBoolFuncWithParam(lua_State* L) {
    return callPluginFuncWithParams(L,
                                    [L](PluginProtocol* p, const char* n, std::vector<PluginParam*>& params) {
                                        lua_pushboolean(L, p->callBoolFuncWithParam(n, params));
                                        return 1;
                                    });
}

}  // namespace plugin_manual
}  // namespace bolt

bool luaval_to_StringMap(lua_State* L, int lo, std::map<std::string, std::string>* out,
                         const char* funcName) {
    bolt::ValueMap values;
    // The conversion goes into a local map first, so a failure leaves the caller's map unchanged.
    if (!out || !luaval_to_ValueMap(L, lo, &values, funcName)) return false;
    // Entries are merged into the caller's map: an existing key is overwritten and other keys
    // stay. Values of other kinds are stored as their string form.
    for (const auto& entry : values) (*out)[entry.first] = entry.second.asString();
    return true;
}

int lua_pluginx_open_manual_callbacks(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::plugin_manual;
    // These arrays have no closing null entry, so they must be passed as arrays, whose type
    // carries the length. luaL_register, which looks for such an entry, could not take them.
    static const luaL_Reg protocol[] = {{"setCallback", PluginProtocol_setCallback},
                                        {"getCallback", PluginProtocol_getCallback}};
    static const luaL_Reg share[] = {{"share", ProtocolShare_share},
                                     {"configDeveloperInfo", ProtocolShare_configDeveloperInfo}};
    static const luaL_Reg user[] = {{"login", ProtocolUser_login},
                                    {"logout", ProtocolUser_logout},
                                    {"configDeveloperInfo", ProtocolUser_configDeveloperInfo}};
    static const luaL_Reg iap[] = {{"payForProduct", ProtocolIAP_payForProduct},
                                   {"configDeveloperInfo", ProtocolIAP_configDeveloperInfo}};
    static const luaL_Reg social[] = {{"submitScore", ProtocolSocial_submitScore},
                                      {"unlockAchievement", ProtocolSocial_unlockAchievement},
                                      {"configDeveloperInfo", ProtocolSocial_configDeveloperInfo}};
    static const luaL_Reg ads[] = {{"showAds", ProtocolAds_showAds},
                                   {"hideAds", ProtocolAds_hideAds},
                                   {"configDeveloperInfo", ProtocolAds_configDeveloperInfo}};
    using Agent = bolt::plugin::FacebookAgent;
    // The agent is not one of the plug-in kinds above, so it has neither configDeveloperInfo nor
    // setCallback in its table; its results come through one-shot callbacks.
    static const luaL_Reg agent[] = {
        {"api", FacebookAgent_api},
        {"share", agentInfoWithCallback<&Agent::share>},
        {"dialog", agentInfoWithCallback<&Agent::dialog>},
        {"login", FacebookAgent_login},
        {"appRequest", agentInfoWithCallback<&Agent::appRequest>},
        {"logEvent", FacebookAgent_logEvent},
        {"webDialog", agentInfoWithCallback<&Agent::webDialog>},
        {"logPurchase", FacebookAgent_logPurchase},
        {"canPresentDialogWithParams", FacebookAgent_canPresentDialogWithParams},
        {"getInstance", FacebookAgent_getInstance}};
    bolt::lua_binding::installClassFunctions(L, "plugin.PluginProtocol", protocol);
    bolt::lua_binding::installClassFunctions(L, "plugin.ProtocolIAP", iap);
    bolt::lua_binding::installClassFunctions(L, "plugin.ProtocolShare", share);
    bolt::lua_binding::installClassFunctions(L, "plugin.ProtocolSocial", social);
    bolt::lua_binding::installClassFunctions(L, "plugin.ProtocolUser", user);
    bolt::lua_binding::installClassFunctions(L, "plugin.FacebookAgent", agent);
    bolt::lua_binding::installClassFunctions(L, "plugin.ProtocolAds", ads);
    return 0;
}

// Adds the calls by operation name to the same base class that received setCallback and
// getCallback, so they work on a plug-in of any kind.
int lua_pluginx_open_manual_protocols(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::plugin_manual;
    static const luaL_Reg functions[] = {{"callFuncWithParam", PluginProtocol_callFuncWithParam},
                                         {"callStringFuncWithParam", PluginProtocol_callStringFuncWithParam},
                                         {"callIntFuncWithParam", PluginProtocol_callIntFuncWithParam},
                                         {"callFloatFuncWithParam", PluginProtocol_callFloatFuncWithParam},
                                         {"callBoolFuncWithParam", PluginProtocol_callBoolFuncWithParam}};
    bolt::lua_binding::installClassFunctions(L, "plugin.PluginProtocol", functions);
    return 0;
}

int lua_bolt_open_plugin_module(lua_State* L) {
    // Set before the script functions are installed, so that no plug-in can be given a persistent
    // handler while its destruction would go unnoticed. This happens even when L is null.
    bolt::plugin::PluginProtocol::setDestructionObserver(bolt::plugin_manual::forgetProtocol);
    // The generated binding is listed first because the two manual openers add their functions to
    // its classes.
    const int opened = bolt::lua_binding::openModule(
        L, {lua_bolt_bind_plugin, lua_pluginx_open_manual_callbacks, lua_pluginx_open_manual_protocols});
    // Opened after the other modules' classes were given the host's class handlers: these take
    // them too.
    if (L) {
        toluafix_fix_class_writes(L);
        toluafix_speed_class_reads(L);
    }
    return opened;
}
