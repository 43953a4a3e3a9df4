// The menu and action script functions: menu-item tap handlers, the menu and menu-item
// constructors that take several objects, the action constructors that take lists of actions or
// points or a script function, and the camera and grid action helpers.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bolt/foundation/Value.h"
#include "bolt/scene/actions/ActionCamera.h"
#include "bolt/scene/actions/ActionCatmullRom.h"
#include "bolt/scene/actions/ActionTransformBezier.h"
#include "bolt/scene/actions/CardinalSpline.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/layers/LayerMultiplex.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"

namespace bolt {

// ---- the script call-function action ----

namespace call_func_detail {

// Extra values wait in a registry table of their own under a key that is never reused, so that a
// stale key (an interpreter made again, an action dropped) can never reach someone else's value.
constexpr const char* kExtraValues = "bolt.callfunc.extra";
int lastExtraKey = 0;

void pushExtraTable(lua_State* L) {
    lua_pushstring(L, kExtraValues);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kExtraValues);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The extra value of one create call, shared by the action and its clones: the first run of any of
// them hands it over and lets it go; the last of them to die lets it go when none ran.
struct ExtraValue {
    explicit ExtraValue(lua_State* L, int extraKey) : origin(L), key(extraKey) {}
    ~ExtraValue() { drop(); }

    LuaCallbackOrigin origin;
    int key = 0;  // 0: none, or already handed over

    // Pushes the value on the stack's state and forgets it; false (nothing pushed) when there is
    // none.
    bool take(LuaStack* stack) {
        if (key == 0 || origin.liveStack() != stack) return false;
        lua_State* L = stack->getLuaState();
        pushExtraTable(L);
        lua_rawgeti(L, -1, key);
        lua_pushnil(L);
        lua_rawseti(L, -3, key);
        lua_remove(L, -2);
        key = 0;
        return true;
    }

    void drop() {
        LuaStack* stack = key != 0 ? origin.liveStack() : nullptr;
        if (!stack) return;
        lua_State* L = stack->getLuaState();
        pushExtraTable(L);
        lua_pushnil(L);
        lua_rawseti(L, -2, key);
        lua_pop(L, 1);
        key = 0;
    }
};

// The action's run: handler(target [, extra table]).
void runHandler(const std::shared_ptr<ExtraValue>& extra, void* action, Node* target) {
    const int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        action, ScriptHandlerMgr::HandlerType::CallFuncRun);
    if (handler == 0 || !extra) return;
    // The interpreter that made the action is gone: nobody is left to call.
    LuaStack* stack = extra->origin.liveStack();
    if (!stack) return;
    lua_State* L = stack->getLuaState();
    stack->pushRefObject(target, "bt.Node");
    int args = 1;
    if (extra->take(stack)) {
        // Only a table is handed on; other values were kept for nothing.
        if (lua_istable(L, -1)) {
            ++args;
        } else {
            lua_pop(L, 1);
        }
    }
    stack->callHandler(handler, args);
}

}  // namespace call_func_detail

namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace menu_action {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The object at the stack position when it is a live engine object of the script type (or of a
// class derived from it); null for anything else, so nothing else is ever read as one.
template <class T>
T* objectArgument(lua_State* L, int index, const char* scriptType) {
    // tolua++ pushes while it looks, so it needs an absolute position.
    if (index < 0) index = lua_gettop(L) + 1 + index;
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    tolua_Error err;
    if (!tolua_isusertype(L, index, scriptType, 0, &err)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// Text arguments: absent or non-text values are the empty text.
std::string textArgument(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// ---- menu items ----

int MenuItem_registerScriptTapHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.MenuItem:registerScriptTapHandler", argc, 1);
    MenuItem* item = receiver<MenuItem>(L, "bt.MenuItem");
    if (!item) return invalidArguments(L, "lua_bolt_MenuItem_registerScriptTapHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(item, handler, HandlerType::MenuItemActivated);
    return 0;
}

int MenuItem_unregisterScriptTapHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.MenuItem:unregisterScriptTapHandler", argc, 0);
    MenuItem* item = receiver<MenuItem>(L, "bt.MenuItem");
    if (!item) return invalidArguments(L, "lua_bolt_MenuItem_unregisterScriptTapHandler");
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(item, HandlerType::MenuItemActivated);
    return 0;
}

int MenuItemImage_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0 && argc != 2 && argc != 3)
        return countError(L, kCountError, "bt.MenuItemImage:create", argc, 0);
    return luaCatchException(L, [&] {
        MenuItemImage* item = nullptr;
        if (argc == 0) {
            item = MenuItemImage::create();
        } else if (argc == 2) {
            item = MenuItemImage::create(textArgument(L, 2), textArgument(L, 3));
        } else {
            item = MenuItemImage::create(textArgument(L, 2), textArgument(L, 3), textArgument(L, 4));
        }
        object_to_luaval(L, "bt.MenuItemImage", item);
        return 1;
    });
}

// A label that is not a node is passed on as none.
int MenuItemLabel_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.MenuItemLabel:create", argc, 1);
    Node* label = objectArgument<Node>(L, 2, "bt.Node");
    return luaCatchException(L, [&] {
        object_to_luaval(L, "bt.MenuItemLabel", MenuItemLabel::create(label));
        return 1;
    });
}

int MenuItemFont_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.MenuItemFont:create", argc, 1);
    return luaCatchException(L, [&] {
        object_to_luaval(L, "bt.MenuItemFont", MenuItemFont::create(textArgument(L, 2)));
        return 1;
    });
}

int MenuItemSprite_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3) return countError(L, kCountError, "bt.MenuItemSprite:create", argc, 3);
    Node* normal = objectArgument<Node>(L, 2, "bt.Node");
    Node* selected = objectArgument<Node>(L, 3, "bt.Node");
    Node* disabled = argc == 3 ? objectArgument<Node>(L, 4, "bt.Node") : nullptr;
    return luaCatchException(L, [&] {
        object_to_luaval(L, "bt.MenuItemSprite", MenuItemSprite::create(normal, selected, disabled));
        return 1;
    });
}

// Arguments that are not menu items are left out: a toggle can only show menu items.
int MenuItemToggle_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc == 0) return countError(L, kCountError, "bt.MenuItemToggle:create", argc, 1);
    return luaCatchException(L, [&] {
        MenuItemToggle* toggle = MenuItemToggle::create();
        if (!toggle) return 0;
        for (int i = 2; i <= argc + 1; ++i) {
            if (MenuItem* item = objectArgument<MenuItem>(L, i, "bt.MenuItem")) toggle->addSubItem(item);
        }
        toggle->setSelectedIndex(0);
        object_to_luaval(L, "bt.MenuItemToggle", toggle);
        return 1;
    });
}

// ---- menus ----

int Menu_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 0) return luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", argc, 0);
    return luaCatchException(L, [&] {
        Menu* menu = nullptr;
        if (argc == 0) {
            menu = Menu::create();
        } else {
            std::vector<MenuItem*> items;
            for (int i = 2; i <= argc + 1; ++i) {
                if (MenuItem* item = objectArgument<MenuItem>(L, i, "bt.MenuItem")) items.push_back(item);
            }
            menu = Menu::createWithArray(items);
        }
        object_to_luaval(L, "bt.Menu", menu);
        return 1;
    });
}

// The counts of menu:alignItemsInRows / alignItemsInColumns as engine values, in order.
void readAlignment(lua_State* L, int argc, ValueVector* values) {
    for (int i = 2; i <= argc + 1; ++i) {
        switch (lua_type(L, i)) {
            case LUA_TNUMBER:
                values->push_back(Value(lua_tonumber(L, i)));
                break;
            case LUA_TSTRING:
                values->push_back(Value(textArgument(L, i)));
                break;
            case LUA_TBOOLEAN:
                values->push_back(Value(lua_toboolean(L, i) != 0));
                break;
            case LUA_TTABLE: {
                lua_rawgeti(L, i, 1);
                const bool isArray = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (isArray) {
                    ValueVector vector;
                    if (luaval_to_ValueVector(L, i, &vector)) values->push_back(Value(vector));
                } else {
                    ValueMap map;
                    if (luaval_to_ValueMap(L, i, &map)) values->push_back(Value(map));
                }
                break;
            }
            default:
                break;
        }
    }
}

template <void (Menu::*align)(const ValueVector&)>
int alignMenu(lua_State* L, const char* countFormat, const char* nativeName) {
    const int argc = argumentCount(L);
    if (argc == 0) return luaL_error(L, countFormat, argc, 1);
    Menu* menu = receiver<Menu>(L, "bt.Menu");
    if (!menu) return invalidArguments(L, nativeName);
    return luaCatchException(L, [&] {
        ValueVector values;
        readAlignment(L, argc, &values);
        (menu->*align)(values);
        return 0;
    });
}

int Menu_alignItemsInRows(lua_State* L) {
    return alignMenu<&Menu::alignItemsInRowsWithArray>(
        L,
        "'alignItemsInRows' has wrong number of arguments in tolua_bolt_Menu_alignItemsInRows: %d, was "
        "expecting %d\n",
        "lua_bolt_Menu_alignItemsInRows");
}

int Menu_alignItemsInColumns(lua_State* L) {
    return alignMenu<&Menu::alignItemsInColumnsWithArray>(
        L,
        "'alignItemsInColumns' has wrong number of arguments in tolua_bolt_Menu_alignItemsInColumns: %d, was "
        "expecting %d\n",
        "lua_bolt_Menu_alignItemsInColumns");
}

// ---- the multiplex layer ----

// Engine objects that are not layers are refused like values that are no engine objects at all: a
// multiplex can only switch between layers.
int LayerMultiplex_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc == 0) return countError(L, kCountError, "bt.LayerMultiplex:create", argc, 1);
    for (int i = 2; i <= argc + 1; ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        tolua_Error err;
        if (!tolua_isusertype(L, i, "bt.Layer", 0, &err))
            return luaL_error(L, "error in tolua_bolt_LayerMultiplex_create \n");
    }
    return luaCatchException(L, [&] {
        std::vector<Layer*> layers;
        for (int i = 2; i <= argc + 1; ++i) {
            if (Layer* layer = objectArgument<Layer>(L, i, "bt.Layer")) layers.push_back(layer);
        }
        object_to_luaval(L, "bt.LayerMultiplex", LayerMultiplex::createWithArray(layers));
        return 1;
    });
}

// ---- action lists ----

// The actions of Sequence:create / Spawn:create: one array table, or the arguments themselves.
// Values that are not finite-time actions are skipped.
void readActions(lua_State* L, int argc, std::vector<FiniteTimeAction*>* actions) {
    if (argc == 1 && lua_istable(L, 2)) {
        const int length = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= length; ++i) {
            lua_rawgeti(L, 2, i);
            if (auto* action = objectArgument<FiniteTimeAction>(L, -1, "bt.FiniteTimeAction"))
                actions->push_back(action);
            lua_pop(L, 1);
        }
        return;
    }
    for (int i = 2; i <= argc + 1; ++i) {
        if (auto* action = objectArgument<FiniteTimeAction>(L, i, "bt.FiniteTimeAction"))
            actions->push_back(action);
    }
}

template <class Action>
int createFromActions(lua_State* L, const char* scriptName, const char* scriptType) {
    const int argc = argumentCount(L);
    if (argc == 0) return countError(L, kCountError, scriptName, argc, 1);
    return luaCatchException(L, [&] {
        std::vector<FiniteTimeAction*> actions;
        readActions(L, argc, &actions);
        Action* action = actions.empty() ? nullptr : Action::create(actions);
        object_to_luaval(L, scriptType, action);
        return 1;
    });
}

int Sequence_create(lua_State* L) {
    return createFromActions<Sequence>(L, "bt.Sequence:create", "bt.Sequence");
}

int Spawn_create(lua_State* L) {
    return createFromActions<Spawn>(L, "bt.Spawn:create", "bt.Spawn");
}

// ---- the call-function action ----

// bt.CallFunc:create(f [, extra]): f(target) on every run; a table given as extra comes as the second
// argument on the first run only.
int CallFunc_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return countError(L, kCountError, "bt.CallFunc:create", argc, 1);
    const int handler = toluafix_store_function(L, 2, 0);
    int extraKey = 0;
    if (argc == 2) {
        call_func_detail::pushExtraTable(L);
        extraKey = ++call_func_detail::lastExtraKey;
        lua_pushvalue(L, 3);
        lua_rawseti(L, -2, extraKey);
        lua_pop(L, 1);
    }
    return luaCatchException(L, [&] {
        auto extra = std::make_shared<call_func_detail::ExtraValue>(L, extraKey);
        LuaCallFunc* action = LuaCallFunc::create(
            [extra](void* self, Node* target) { call_func_detail::runHandler(extra, self, target); });
        if (!action) {
            if (handler != 0) toluafix_release_function(L, handler);
            return 0;
        }
        ScriptHandlerMgr::getInstance()->registerScriptHandler(action, handler, HandlerType::CallFuncRun);
        object_to_luaval(L, "bt.CallFunc", action);
        return 1;
    });
}

// ---- point-list actions ----

// The points of argument `index`, or false when it is not a list of point tables.
bool readPoints(lua_State* L, int index, const char* scriptName, std::vector<Vec2>* points) {
    Vec2* array = nullptr;
    int count = 0;
    if (!luaval_to_Vec2Array(L, index, &array, &count, scriptName)) return false;
    points->assign(array, array + count);
    delete[] array;
    return true;
}

// What a spline constructor made: 1 with the action pushed, 0 with nothing to push (a conversion
// failed), -1 when it must raise its count error (an empty list or no action).
template <class Make>
int makeSpline(lua_State* L, const std::vector<Vec2>& points, const char* scriptType, Make make) {
    if (points.empty()) return -1;
    PointArray* array = PointArray::create();
    if (!array) return 0;
    for (const Vec2& point : points) array->appendPoint(point);
    Ref* action = make(array);
    if (!action) return -1;
    object_to_luaval(L, scriptType, action);
    return 1;
}

template <class Action>
int createSpline(lua_State* L, const char* scriptName, const char* scriptType, bool withTension) {
    const int argc = argumentCount(L);
    const int expected = withTension ? 3 : 2;
    if (argc != expected) return countError(L, kCountError, scriptName, argc, expected);
    double duration = 0;
    double tension = 0;
    if (!luaval_to_Double(L, 2, &duration, scriptName)) return 0;
    const int result = luaCatchException(L, [&] {
        std::vector<Vec2> points;
        if (!readPoints(L, 3, scriptName, &points)) return 0;
        if (withTension && !luaval_to_Double(L, 4, &tension, scriptName)) return 0;
        return makeSpline(L, points, scriptType, [&](PointArray* array) -> Ref* {
            if constexpr (std::is_same<Action, CardinalSplineBy>::value) {
                return Action::create(static_cast<float>(duration), array, static_cast<float>(tension));
            } else {
                return Action::create(static_cast<float>(duration), array);
            }
        });
    });
    if (result < 0) return countError(L, kCountError, scriptName, argc, expected);
    return result;
}

int CardinalSplineBy_create(lua_State* L) {
    return createSpline<CardinalSplineBy>(L, "bt.CardinalSplineBy:create", "bt.CardinalSplineBy", true);
}

int CatmullRomBy_create(lua_State* L) {
    return createSpline<CatmullRomBy>(L, "bt.CatmullRomBy:create", "bt.CatmullRomBy", false);
}

int CatmullRomTo_create(lua_State* L) {
    return createSpline<CatmullRomTo>(L, "bt.CatmullRomTo:create", "bt.CatmullRomTo", false);
}

// The first three points are the two control points and the end; further points are ignored and
// fewer than three make nothing.
template <class Action>
int createBezier(lua_State* L, const char* scriptName, const char* scriptType) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, kCountError, scriptName, argc, 2);
    double duration = 0;
    if (!luaval_to_Double(L, 2, &duration, scriptName)) return 0;
    const int result = luaCatchException(L, [&] {
        std::vector<Vec2> points;
        if (!readPoints(L, 3, scriptName, &points)) return 0;
        if (points.size() < 3) return 0;
        BezierControlPoints path;
        path.controlPoint1 = points[0];
        path.controlPoint2 = points[1];
        path.endPosition = points[2];
        Action* action = Action::create(static_cast<float>(duration), path);
        if (!action) return -1;
        object_to_luaval(L, scriptType, action);
        return 1;
    });
    if (result < 0) return countError(L, kCountError, scriptName, argc, 2);
    return result;
}

int BezierBy_create(lua_State* L) {
    return createBezier<BezierBy>(L, "bt.BezierBy:create", "bt.BezierBy");
}

int BezierTo_create(lua_State* L) {
    return createBezier<BezierTo>(L, "bt.BezierTo:create", "bt.BezierTo");
}

// ---- camera and grid actions ----

// Both classes answer reverse() with an ActionInterval of another class (a ReverseTime, which has
// no script class of its own): the result goes to the script as what it is, never as the
// receiver's class, whose functions would then run on an object of another class.
template <class Action>
int reverseAction(lua_State* L, const char* scriptName, const char* scriptType, const char* nativeName) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, scriptName, argc, 0);
    Action* action = receiver<Action>(L, scriptType);
    if (!action) return invalidArguments(L, nativeName);
    return luaCatchException(L, [&] {
        object_to_luaval<ActionInterval>(L, "bt.ActionInterval", action->reverse());
        return 1;
    });
}

int ActionCamera_reverse(lua_State* L) {
    return reverseAction<ActionCamera>(L, "bt.ActionCamera:reverse", "bt.ActionCamera",
                                       "lua_bolt_ActionCamera_reverse");
}

int GridAction_reverse(lua_State* L) {
    return reverseAction<GridAction>(L, "bt.GridAction:reverse", "bt.GridAction",
                                     "lua_bolt_GridAction_reverse");
}

// The three arguments only stand for the out-parameters of the native call; their values are not
// read.
int OrbitCamera_sphericalRadius(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountErrorSpaced, "bt.OrbitCamera:sphericalRadius", argc, 3);
    OrbitCamera* camera = receiver<OrbitCamera>(L, "bt.OrbitCamera");
    if (!camera) return invalidArguments(L, "lua_bolt_OrbitCamera_sphericalRadius");
    float radius = 0;
    float zenith = 0;
    float azimuth = 0;
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

}  // namespace menu_action

void openMenuItemFunctions(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg functions[] = {
        {"registerScriptTapHandler", MenuItem_registerScriptTapHandler},
        {"unregisterScriptTapHandler", MenuItem_unregisterScriptTapHandler},
    };
    setClassFunctions(L, "bt.MenuItem", functions);
}

void openMenuItemConstructors(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg image[] = {{"create", MenuItemImage_create}};
    static const luaL_Reg label[] = {{"create", MenuItemLabel_create}};
    static const luaL_Reg font[] = {{"create", MenuItemFont_create}};
    static const luaL_Reg sprite[] = {{"create", MenuItemSprite_create}};
    static const luaL_Reg toggle[] = {{"create", MenuItemToggle_create}};
    setClassFunctions(L, "bt.MenuItemImage", image);
    setClassFunctions(L, "bt.MenuItemLabel", label);
    setClassFunctions(L, "bt.MenuItemFont", font);
    setClassFunctions(L, "bt.MenuItemSprite", sprite);
    setClassFunctions(L, "bt.MenuItemToggle", toggle);
}

void openMenuFunctions(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg functions[] = {
        {"create", Menu_create},
        {"alignItemsInRows", Menu_alignItemsInRows},
        {"alignItemsInColumns", Menu_alignItemsInColumns},
    };
    setClassFunctions(L, "bt.Menu", functions);
}

void openActionConstructors(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg sequence[] = {{"create", Sequence_create}};
    static const luaL_Reg callFunc[] = {{"create", CallFunc_create}};
    static const luaL_Reg spawn[] = {{"create", Spawn_create}};
    static const luaL_Reg cardinalSplineBy[] = {{"create", CardinalSplineBy_create}};
    static const luaL_Reg catmullRomBy[] = {{"create", CatmullRomBy_create}};
    static const luaL_Reg catmullRomTo[] = {{"create", CatmullRomTo_create}};
    static const luaL_Reg bezierBy[] = {{"create", BezierBy_create}};
    static const luaL_Reg bezierTo[] = {{"create", BezierTo_create}};
    setClassFunctions(L, "bt.Sequence", sequence);
    setClassFunctions(L, "bt.CallFunc", callFunc);
    setClassFunctions(L, "bt.Spawn", spawn);
    setClassFunctions(L, "bt.CardinalSplineBy", cardinalSplineBy);
    setClassFunctions(L, "bt.CatmullRomBy", catmullRomBy);
    setClassFunctions(L, "bt.CatmullRomTo", catmullRomTo);
    setClassFunctions(L, "bt.BezierBy", bezierBy);
    setClassFunctions(L, "bt.BezierTo", bezierTo);
    // Script call-function actions are pushed under the call-function class.
    registerScriptTypeName<LuaCallFunc>("LuaCallFunc", "bt.CallFunc");
}

void openLayerMultiplexFunctions(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg functions[] = {{"create", LayerMultiplex_create}};
    setClassFunctions(L, "bt.LayerMultiplex", functions);
}

void openActionReverseFunctions(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg camera[] = {{"reverse", ActionCamera_reverse}};
    static const luaL_Reg grid[] = {{"reverse", GridAction_reverse}};
    setClassFunctions(L, "bt.ActionCamera", camera);
    setClassFunctions(L, "bt.GridAction", grid);
}

void openOrbitCameraFunctions(lua_State* L) {
    using namespace menu_action;
    static const luaL_Reg functions[] = {{"sphericalRadius", OrbitCamera_sphericalRadius}};
    setClassFunctions(L, "bt.OrbitCamera", functions);
}

}  // namespace core_manual
}  // namespace bolt
