#include "bolt/scripting/lua-bindings/studio/LuaCustomGUIReader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tolua++.h>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

namespace {
bolt::LuaStack* currentStack() {
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}
}  // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createHandler, int setPropsHandler) {
    auto* reader = new CustomGUIReader();
    reader->autorelease();
    reader->init(className, createHandler, setPropsHandler);
    return reader;
}

CustomGUIReader::~CustomGUIReader() {
    if (bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance()) {
        if (_createHandler) engine->releaseScriptHandler(_createHandler);
        if (_setPropsHandler) engine->releaseScriptHandler(_setPropsHandler);
    }
    _createHandler = 0;
    _setPropsHandler = 0;
}

void CustomGUIReader::init(const std::string& className, int createHandler, int setPropsHandler) {
    _className = className;
    _createHandler = createHandler;
    _setPropsHandler = setPropsHandler;

    // The factory keeps the first registration of a name: a later reader for the same class takes
    // over the property entries below, while widgets keep coming from the first one's function.
    // The factory's function holds its reader, so the first reader lives as long as the factory; a
    // later one lives while the GUI reader keeps it.
    bolt::ObjectFactory::TypeInfo info;
    info.className = className;
    info.creationCallable = [reader = bolt::RefPtr<CustomGUIReader>(this)]() {
        return reader->createInstance();
    };
    bolt::ObjectFactory::getInstance()->registerType(info);

    GUIReader::getInstance()->registerCustomReader(
        className, this, static_cast<GUIReader::CustomParseCallback>(&CustomGUIReader::setCustomProps));
}

bolt::Ref* CustomGUIReader::createInstance() {
    bolt::LuaStack* stack = currentStack();
    if (stack == nullptr || _createHandler == 0) return nullptr;
    bolt::Ref* object = nullptr;
    stack->callHandlerWithResults(_createHandler, 0, 1, [&object](lua_State* L, int count) {
        if (count < 1) return;
        // tolua's tests push while they look: they need the result's absolute index.
        const int top = lua_gettop(L);
        tolua_Error error;
        if (tolua_isusertype(L, top, "bt.Ref", 0, &error))
            object = static_cast<bolt::Ref*>(tolua_tousertype(L, top, nullptr));
    });
    return object;
}

void CustomGUIReader::setCustomProps(const std::string& className, bolt::ui::Widget* widget,
                                     const rapidjson::Value& options) {
    if (_setPropsHandler == 0) return;
    bolt::LuaStack* stack = currentStack();
    if (stack == nullptr) return;
    // Numbers keep every digit they were written with: the shortest text that reads back as the
    // same value, not a six-digit rounding that would change what the script sees.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    options.Accept(writer);

    stack->pushString(className.c_str(), static_cast<int>(className.size()));
    stack->pushRefObject(widget, "bt.Ref");
    stack->pushString(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    stack->callHandler(_setPropsHandler, 3);
}

}  // namespace studio

namespace {

// "create" of "bts.CustomGUIReader" (class, class name, create function, set-properties function).
int CustomGUIReader_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    std::string className;
    if (argc != 3 || lua_type(L, 2) != LUA_TSTRING ||
        !luaval_to_String(L, 2, &className, "bts.CustomGUIReader:create"))
        return luaL_error(L, bolt::lua_binding::kCountErrorPlain, "bts.CustomGUIReader:create", argc, 3);
    const int createHandler = toluafix_store_function(L, 3, 0);
    const int setPropsHandler = toluafix_store_function(L, 4, 0);
    studio::CustomGUIReader* reader = studio::CustomGUIReader::create(className, createHandler, setPropsHandler);
    object_to_luaval<studio::CustomGUIReader>(L, "bts.CustomGUIReader", reader);
    return 1;
}

}  // namespace

int lua_bolt_open_custom_gui_reader(lua_State* L) {
    if (L == nullptr) return 0;
    tolua_module(L, "bts", 0);
    tolua_beginmodule(L, "bts");
    tolua_usertype(L, "bts.CustomGUIReader");
    tolua_cclass(L, "CustomGUIReader", "bts.CustomGUIReader", "bt.Ref", nullptr);
    registerScriptTypeName<studio::CustomGUIReader>("CustomGUIReader", "bts.CustomGUIReader");
    tolua_endmodule(L);
    // Called in the holding frame like every function of an engine class; a class function holds
    // nothing in it.
    static const luaL_Reg functions[] = {{"create", CustomGUIReader_create}};
    bolt::lua_binding::installClassFunctions(L, "bts.CustomGUIReader", functions);
    return 1;
}
