/*
 * Lets scripts load builder files and hook script functions to the nodes in them. A script makes a
 * BTBProxy, gets a reader from it, loads a file with that reader and then ties functions to the
 * loaded menu items and controls. Each binding checks the argument count, then the receiver, then
 * the arguments, and only then calls the C++ method and pushes its result. Function ids pass from
 * the script binding into BTBProxy::setCallback, which must register or release them. The
 * functions at the end declare the proxy class and add hand-written functions to two classes that
 * they do not declare themselves.
 */
#include "bolt/scripting/lua-bindings/builder/LuaBuilderManual.h"

#include <cmath>
#include <new>

#include "bolt/controls/Control.h"
#include "bolt/controls/ControlButton.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/builder/BTBAnimationManager.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_builder_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

// The new proxy is autoreleased, so a caller that wants to keep it must retain it. When init fails
// the object was never handed to the autorelease pool and is deleted directly.
BTBProxy* BTBProxy::create() {
    auto* proxy = new (std::nothrow) BTBProxy();
    if (proxy && proxy->init()) {
        proxy->autorelease();
        return proxy;
    }
    delete proxy;
    return nullptr;
}

// Every reader shares the one NodeLoaderLibrary instance, so a loader registered there applies to
// readers from any proxy. The reader is autoreleased, as the proxy is.
builder::BTBReader* BTBProxy::createBTBReader() {
    auto* reader = new (std::nothrow) builder::BTBReader(builder::NodeLoaderLibrary::getInstance());
    if (reader) reader->autorelease();
    return reader;
}

bolt::Node* BTBProxy::readBTBFromFile(const std::string& fileName, builder::BTBReader* reader,
                                      bool setOwner) {
    if (fileName.empty() || !reader) return nullptr;
    // With setOwner the proxy itself becomes the owner of the loaded file; otherwise the overload
    // without an owner is used.
    return setOwner ? reader->load(fileName, this) : reader->load(fileName);
}

// The first cast that succeeds decides the name, so a new type has to go above any of its bases in
// the list. A null node gives null, which the binding turns into nil, while a node of an unlisted
// type gives the text "No Support".
const char* BTBProxy::getNodeTypeName(bolt::Node* node) {
    if (!node) return nullptr;
    // Subclasses before their bases.
    if (dynamic_cast<bolt::Label*>(node)) return "bt.Label";
    if (dynamic_cast<bolt::Sprite*>(node)) return "bt.Sprite";
    if (dynamic_cast<bolt::extension::ControlButton*>(node)) return "bt.ControlButton";
    if (dynamic_cast<bolt::LayerGradient*>(node)) return "bt.LayerGradient";
    if (dynamic_cast<bolt::LayerColor*>(node)) return "bt.LayerColor";
    if (dynamic_cast<bolt::ui::Scale9Sprite*>(node)) return "btui.Scale9Sprite";
    if (dynamic_cast<bolt::Menu*>(node)) return "bt.Menu";
    if (dynamic_cast<bolt::MenuItemAtlasFont*>(node)) return "bt.MenuItemAtlasFont";
    if (dynamic_cast<bolt::MenuItemFont*>(node)) return "bt.MenuItemFont";
    if (dynamic_cast<bolt::MenuItemLabel*>(node)) return "bt.MenuItemLabel";
    if (dynamic_cast<bolt::MenuItemImage*>(node)) return "bt.MenuItemImage";
    if (dynamic_cast<bolt::MenuItemToggle*>(node)) return "bt.MenuItemToggle";
    if (dynamic_cast<bolt::MenuItemSprite*>(node)) return "bt.MenuItemSprite";
    if (dynamic_cast<bolt::MenuItem*>(node)) return "bt.MenuItem";
    if (dynamic_cast<bolt::Layer*>(node)) return "bt.Layer";
    if (dynamic_cast<bolt::ParticleSystemQuad*>(node)) return "bt.ParticleSystemQuad";
    return "No Support";
}

// Takes over the handler id for a non-null node: on return it is either registered or released.
// For a null node it returns at once and the id stays with the caller. A menu item uses the id
// once and ignores controlEvents; a control registers one id for each set bit among the lowest
// nine.
void BTBProxy::setCallback(bolt::Node* node, int handler, int controlEvents) {
    if (!node) return;
    bolt::ScriptHandlerMgr* handlers = bolt::ScriptHandlerMgr::getInstance();
    bolt::ScriptEngineProtocol* engine = bolt::ScriptEngineRegistry::getInstance()->getEngine();
    bool used = false;
    if (dynamic_cast<bolt::MenuItem*>(node)) {
        handlers->registerScriptHandler(node, handler,
                                        bolt::ScriptHandlerMgr::HandlerType::MenuItemActivated);
        used = true;
    } else if (dynamic_cast<bolt::extension::Control*>(node)) {
        for (int bit = 0; bit < 9; ++bit) {
            if (!(controlEvents & (1 << bit))) continue;
            // Each bit gets an id of its own for the same function: replacing or dropping the
            // handler of one bit releases that bit's id only, and the other bits keep the function.
            const int id = !used ? handler : engine ? engine->duplicateScriptHandler(handler) : 0;
            if (id <= 0) continue;
            // The type for a bit is found by adding to ControlEventBit0, so the nine control event
            // types must stay consecutive in the enum.
            handlers->registerScriptHandler(node, id, int(bolt::ScriptHandlerMgr::HandlerType::ControlEventBit0) + bit);
            used = true;
        }
    }
    // An id nothing took would never be released.
    if (!used && engine && handler > 0) engine->releaseScriptHandler(handler);
}

namespace bolt::lua_builder_manual {
namespace {

// All three formats take the binding's name, the count received and the count expected, in that
// order; a changed text must keep these three placeholders.
const char* const kProxyCountError =
    "%s function of BTBProxy has wrong number of arguments: %d, was expecting %d\n";
const char* const kProxyCountErrorTwoBlanks =
    "%s function of BTBProxy  has wrong number of arguments: %d, was expecting %d\n";
const char* const kLeadingBlankCountError = " %s has wrong number of arguments: %d, was expecting %d\n";

// The value before the colon sits at index 1 and is not counted, so the first script argument is
// at index 2, the second at 3, and so on.
int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// An object argument: the object when the value is a live one of the script type (or of a class
// derived from it), null for nil. Anything else raises the binding's argument error; called before
// any C++ object with a destructor is made in the binding, since the error does not return.
template <class T>
T* objectArgument(lua_State* L, int index, const char* scriptType, const char* bindingName) {
    if (lua_isnil(L, index)) return nullptr;
    T* object = lua_binding::argument<T>(L, index, scriptType);
    if (!object) luaL_error(L, "invalid arguments in function '%s'", bindingName);
    return object;
}

// A control event mask from a script number: anything that is no number in the int range (NaN
// included) is no event at all.
int controlEventsOf(lua_State* L, int index) {
    // The type test is strict: a text such as "1", which Lua would convert, counts as no event.
    if (lua_type(L, index) != LUA_TNUMBER) return 0;
    const lua_Number value = lua_tonumber(L, index);
    // NaN fails both comparisons, so the negated form catches it too. The check has to precede the
    // cast, because converting a double outside the int range is undefined in C++. Fractions are
    // cut off, so 2.9 becomes 2.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return 0;
    return static_cast<int>(value);
}

int BTBProxy_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, kProxyCountError, "bt.BTBProxy:create", argc, 0);
    object_to_luaval<BTBProxy>(L, "bt.BTBProxy", BTBProxy::create());
    return 1;
}

int BTBProxy_createBTBReader(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, kProxyCountErrorTwoBlanks, "bt.BTBProxy:createBTBReader", argc, 0);
    auto* proxy = lua_binding::receiver<BTBProxy>(L, "bt.BTBProxy");
    if (!proxy) return 0;
    object_to_luaval<builder::BTBReader>(L, "bt.BTBReader", proxy->createBTBReader());
    return 1;
}

int BTBProxy_readBTBFromFile(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3) {
        return luaL_error(L, kProxyCountErrorTwoBlanks, "bt.BTBReader:readBTBFromFile", argc, 2);
    }
    auto* proxy = lua_binding::receiver<BTBProxy>(L, "bt.BTBProxy");
    if (!proxy) return 0;
    auto* reader = objectArgument<builder::BTBReader>(L, 3, "bt.BTBReader", "lua_bolt_BTBProxy_readBTBFromFile");
    std::string fileName;
    // The strict type test keeps out numbers, which Lua would otherwise accept as texts. A bad
    // name ends the call with no results rather than an error.
    if (lua_type(L, 2) != LUA_TSTRING || !luaval_to_String(L, 2, &fileName, "bt.BTBProxy:readBTBFromFile"))
        return 0;
    // Leaving the third argument out makes the proxy the owner, but an explicit nil counts as an
    // argument and reads as false, so no owner is set.
    const bool setOwner = argc == 3 ? lua_toboolean(L, 4) != 0 : true;
    object_to_luaval<bolt::Node>(L, "bt.Node", proxy->readBTBFromFile(fileName, reader, setOwner));
    return 1;
}

int BTBProxy_getNodeTypeName(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return luaL_error(L, kLeadingBlankCountError, "bt.BTBProxy:getNodeTypeName", argc, 1);
    auto* proxy = lua_binding::receiver<BTBProxy>(L, "bt.BTBProxy");
    if (!proxy) return 0;
    auto* node = objectArgument<bolt::Node>(L, 2, "bt.Node", "lua_bolt_BTBProxy_getNodeTypeName");
    const char* name = proxy->getNodeTypeName(node);
    if (name) {
        lua_pushstring(L, name);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int BTBProxy_setCallback(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3) {
        return luaL_error(L, kLeadingBlankCountError, "bt.BTBProxy:setCallback", argc, 2);
    }
    auto* proxy = lua_binding::receiver<BTBProxy>(L, "bt.BTBProxy");
    if (!proxy) return 0;
    auto* node = objectArgument<bolt::Node>(L, 2, "bt.Node", "lua_bolt_BTBProxy_setCallback");
    // Anything but a function is ignored without an error, and before an id is made for it.
    if (lua_type(L, 3) != LUA_TFUNCTION) return 0;
    // Without a mask the value 1 selects bit 0 only. A menu item is not affected by it.
    const int controlEvents = argc == 3 ? controlEventsOf(L, 4) : 1;
    // Without a node the stored function would never be released.
    if (!node) return 0;
    // From here the id belongs to setCallback, which registers or releases it, so nothing may
    // return between these two calls.
    const int handler = toluafix_store_function(L, 3, 0);
    proxy->setCallback(node, handler, controlEvents);
    return 0;
}

int BTBReader_load(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 3)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.BTBReader:load", argc, 1);
    auto* reader = lua_binding::receiver<builder::BTBReader>(L, "bt.BTBReader");
    if (!reader) return 0;
    // The owner is retained and bound to by name: it must be an engine object.
    bolt::Ref* owner = argc >= 2 ? objectArgument<bolt::Ref>(L, 3, "bt.Ref", "lua_bolt_BTBReader_load") : nullptr;
    std::string fileName;
    if (!luaval_to_String(L, 2, &fileName, "bt.BTBReader:load")) return 0;
    bolt::Node* root = nullptr;
    // The argument count picks the overload: the name alone, the name with an owner, or both with
    // a parent size. An explicit nil owner still counts and is passed on as null.
    if (argc == 1) {
        root = reader->load(fileName);
    } else {
        if (argc == 2) {
            root = reader->load(fileName, owner);
        } else {
            bolt::Size parentSize;
            // A size that cannot be converted ends the call before anything is loaded.
            if (!luaval_to_Size(L, 4, &parentSize, "bt.BTBReader:load")) return 0;
            root = reader->load(fileName, owner, parentSize);
        }
    }
    object_to_luaval<bolt::Node>(L, "bt.Node", root);
    return 1;
}

int BTBAnimationManager_setCallFuncForLuaCallbackNamed(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) {
        return luaL_error(L, lua_binding::kCountErrorNewline,
                          "bt.BTBAnimationManager:setCallFuncForLuaCallbackNamed", argc, 2);
    }
    auto* manager = lua_binding::receiver<builder::BTBAnimationManager>(L, "bt.BTBAnimationManager");
    if (!manager) return 0;
    auto* callFunc = objectArgument<bolt::CallFunc>(L, 2, "bt.CallFunc",
                                                    "lua_bolt_BTBAnimationManager_setCallFuncForLuaCallbackNamed");
    // A name that is not a text becomes an empty one, and the manager is still called; a nil call
    // function reaches it as null.
    const std::string name = lua_type(L, 3) == LUA_TSTRING ? std::string(lua_tostring(L, 3)) : std::string();
    manager->setCallFuncForLuaCallbackNamed(callFunc, name);
    return 0;
}

}  // namespace
}  // namespace bolt::lua_builder_manual

// The proxy class has to be declared before its functions are installed. Does nothing for a null
// state.
int lua_bolt_open_builder_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_builder_manual;
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    tolua_usertype(L, "bt.BTBProxy");
    // The proxy is a script subclass of "bt.Layer". No collector function is given, so script
    // garbage collection does not delete the object directly.
    tolua_cclass(L, "BTBProxy", "bt.BTBProxy", "bt.Layer", nullptr);
    tolua_endmodule(L);
    registerScriptTypeName<BTBProxy>("BTBProxy", "bt.BTBProxy");

    static const luaL_Reg proxy[] = {
        {"create", BTBProxy_create},
        {"createBTBReader", BTBProxy_createBTBReader},
        {"readBTBFromFile", BTBProxy_readBTBFromFile},
        {"getNodeTypeName", BTBProxy_getNodeTypeName},
        {"setCallback", BTBProxy_setCallback},
    };
    bolt::lua_binding::installClassFunctions(L, "bt.BTBProxy", proxy);

    // The reader and animation manager classes are not declared here, so they must already be
    // registered when these functions are added.
    static const luaL_Reg reader[] = {{"load", BTBReader_load}};
    bolt::lua_binding::installClassFunctions(L, "bt.BTBReader", reader);
    static const luaL_Reg manager[] = {
        {"setCallFuncForLuaCallbackNamed", BTBAnimationManager_setCallFuncForLuaCallbackNamed}};
    bolt::lua_binding::installClassFunctions(L, "bt.BTBAnimationManager", manager);
    return 0;
}

// The generated bindings are listed before the manual ones because the latter extend classes that
// must exist by then.
int lua_bolt_open_builder_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_builder, lua_bolt_open_builder_manual});
}
