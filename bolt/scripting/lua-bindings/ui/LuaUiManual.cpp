#include "bolt/scripting/lua-bindings/ui/LuaUiManual.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/director/events/EventListenerFocus.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "bolt/ui/widgets/Widget.h"

// Widgets that came into the engine after the first ones: their functions are set when they exist.
#if __has_include("bolt/ui/widgets/CheckBox.h")
#include "bolt/ui/widgets/CheckBox.h"
#define BOLT_LUA_UI_CHECKBOX 1
#endif
#if __has_include("bolt/ui/widgets/Slider.h")
#include "bolt/ui/widgets/Slider.h"
#define BOLT_LUA_UI_SLIDER 1
#endif
#if __has_include("bolt/ui/platform/EditBox.h")
#include "bolt/ui/platform/EditBox.h"
#define BOLT_LUA_UI_EDITBOX 1
#endif
#if __has_include("bolt/ui/text/TextField.h")
#include "bolt/ui/text/TextField.h"
#define BOLT_LUA_UI_TEXTFIELD 1
#endif

namespace bolt {
namespace lua_ui_manual {
namespace {

// The stack of the engine installed when the event arrives, not of the one that was there when the
// listener was set: a callback may outlive the interpreter it was made in.
LuaStack* currentStack() {
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Callbacks run inside the engine's event dispatch, which may itself run inside a script call (a
// binding that moves a scroll view, a test's finger): callHandler drops what it pushed and keeps
// what the running binding had on the stack.

// (sender, event number) for every widget event that carries a sender and an event type.
auto senderEventCallback(int handler) {
    return [handler](Ref* sender, auto type) {
        LuaStack* stack = currentStack();
        if (!stack) return;
        stack->pushRefObject(sender, "bt.Ref");
        stack->pushInteger(static_cast<int>(type));
        stack->callHandler(handler, 2);
    };
}

auto senderCallback(int handler) {
    return [handler](Ref* sender) {
        LuaStack* stack = currentStack();
        if (!stack) return;
        stack->pushRefObject(sender, "bt.Ref");
        stack->callHandler(handler, 1);
    };
}

auto floatCallback(int handler) {
    return [handler](float value) {
        LuaStack* stack = currentStack();
        if (!stack) return;
        stack->pushFloat(value);
        stack->callHandler(handler, 1);
    };
}

int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

using lua_binding::receiver;

// What one listener function is called in scripts and the count error it raises.
struct ListenerFunction {
    const char* scriptType;
    const char* name;
    const char* countError;
};

// widget:listener(f): f becomes a handler id that the widget's new callback calls and that is
// released when the widget dies. A replaced callback's id stays tied to the widget until then.
// No C++ object with a destructor is alive when an error is raised.
template <class T, class Install>
int addListener(lua_State* L, const ListenerFunction& function, Install install) {
    const int argc = argumentCount(L);
    if (argc != 1) return luaL_error(L, function.countError, argc, 1);
    T* widget = receiver<T>(L, function.scriptType);
    if (!widget) return lua_binding::raiseInvalidSelf(L, function.name);
    const int handler = toluafix_store_function(L, 2, 0);
    install(widget, handler);
    ScriptHandlerMgr::getInstance()->registerCustomHandler(static_cast<Ref*>(widget), handler);
    return 0;
}

// ---- widget listeners ----

const ListenerFunction kWidgetTouch{
    "btui.Widget", "addTouchEventListener",
    "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kWidgetClick{
    "btui.Widget", "addClickEventListener",
    "'addClickEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kPageViewEvent{
    "btui.PageView", "addEventListener",
    "'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kPageViewScroll{
    "btui.PageView", "addScrollEventListener",
    "'addScrollEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kScrollViewEvent{
    "btui.ScrollView", "addEventListener",
    "'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kListViewEvent{
    "btui.ListView", "addEventListener",
    "'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n"};
const ListenerFunction kListViewScroll{"btui.ListView", "addScrollViewEventListener",
                                       "'addScrollViewEventListener' function of ListView has wrong number "
                                       "of arguments: %d, was expecting %d\n"};

int Widget_addTouchEventListener(lua_State* L) {
    return addListener<ui::Widget>(L, kWidgetTouch, [](ui::Widget* widget, int handler) {
        widget->addTouchEventListener(senderEventCallback(handler));
    });
}

int Widget_addClickEventListener(lua_State* L) {
    return addListener<ui::Widget>(L, kWidgetClick, [](ui::Widget* widget, int handler) {
        widget->addClickEventListener(senderCallback(handler));
    });
}

#ifdef BOLT_LUA_UI_CHECKBOX
// 0 when the box becomes selected, 1 when it becomes unselected.
int CheckBox_addEventListener(lua_State* L) {
    static const ListenerFunction function{
        "btui.CheckBox", "addEventListener",
        "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n"};
    return addListener<ui::CheckBox>(L, function, [](ui::CheckBox* box, int handler) {
        box->addEventListener(ui::CheckBox::ccCheckBoxCallback(senderEventCallback(handler)));
    });
}
#endif

#ifdef BOLT_LUA_UI_SLIDER
int Slider_addEventListener(lua_State* L) {
    static const ListenerFunction function{
        "btui.Slider", "addEventListener",
        "'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n"};
    return addListener<ui::Slider>(L, function, [](ui::Slider* slider, int handler) {
        slider->addEventListener(ui::Slider::ccSliderCallback(senderEventCallback(handler)));
    });
}
#endif

#ifdef BOLT_LUA_UI_TEXTFIELD
int TextField_addEventListener(lua_State* L) {
    static const ListenerFunction function{
        "btui.TextField", "addEventListener",
        "'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n"};
    return addListener<ui::TextField>(L, function, [](ui::TextField* field, int handler) {
        field->addEventListener(ui::TextField::TextFieldCallback(senderEventCallback(handler)));
    });
}
#endif

int PageView_addEventListener(lua_State* L) {
    return addListener<ui::PageView>(L, kPageViewEvent, [](ui::PageView* view, int handler) {
        view->addEventListener(ui::PageView::PageViewCallback(senderEventCallback(handler)));
    });
}

// The page view reports each horizontal shift of its pages that is not 0.
int PageView_addScrollEventListener(lua_State* L) {
    return addListener<ui::PageView>(L, kPageViewScroll, [](ui::PageView* view, int handler) {
        view->addScrollEventListener(floatCallback(handler));
    });
}

int ScrollView_addEventListener(lua_State* L) {
    return addListener<ui::ScrollView>(L, kScrollViewEvent, [](ui::ScrollView* view, int handler) {
        view->addEventListener(ui::ScrollView::ScrollViewCallback(senderEventCallback(handler)));
    });
}

int ListView_addEventListener(lua_State* L) {
    return addListener<ui::ListView>(L, kListViewEvent, [](ui::ListView* view, int handler) {
        view->addEventListener(ui::ListView::ListViewCallback(senderEventCallback(handler)));
    });
}

// The list view's scroll events (edges, scrolling, bounces) go through its scroll-view listener.
int ListView_addScrollViewEventListener(lua_State* L) {
    return addListener<ui::ListView>(L, kListViewScroll, [](ui::ListView* view, int handler) {
        ui::ScrollView* scrollView = view;
        scrollView->addEventListener(ui::ScrollView::ScrollViewCallback(senderEventCallback(handler)));
    });
}

// ---- edit box ----

#ifdef BOLT_LUA_UI_EDITBOX
constexpr const char* kEditBoxCountError =
    "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

// The edit box calls the handler with its edit events; a handler it had before is released.
int EditBox_registerScriptEditBoxHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, kEditBoxCountError, "btui.EditBox:registerScriptEditBoxHandler", argc, 1);
    auto* box = receiver<ui::EditBox>(L, "btui.EditBox");
    if (!box) return lua_binding::raiseInvalidSelf(L, "registerScriptEditBoxHandler");
    box->registerScriptEditBoxHandler(toluafix_store_function(L, 2, 0));
    return 0;
}

int EditBox_unregisterScriptEditBoxHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, kEditBoxCountError, "btui.EditBox:unregisterScriptEditBoxHandler", argc, 0);
    auto* box = receiver<ui::EditBox>(L, "btui.EditBox");
    if (!box) return lua_binding::raiseInvalidSelf(L, "unregisterScriptEditBoxHandler");
    box->unregisterScriptEditBoxHandler();
    return 0;
}

// (animation duration, top of the keyboard) when the keyboard is about to show, (duration, 0) when
// it is about to hide; while it is set the edit box leaves the view where it is.
int EditBox_addIosKeyboardAdjustCallback(lua_State* L) {
    static const ListenerFunction function{"btui.EditBox", "addIosKeyboardAdjustCallback",
                                           "'addIosKeyboardAdjustCallback' function of EditBox has wrong "
                                           "number of arguments: %d, was expecting %d\n"};
    return addListener<ui::EditBox>(L, function, [](ui::EditBox* box, int handler) {
        box->addIosKeyboardAdjustCallback([handler](float duration, float keyboardTop) {
            LuaStack* stack = currentStack();
            if (!stack) return;
            stack->pushFloat(duration);
            stack->pushFloat(keyboardTop);
            stack->callHandler(handler, 2);
        });
    });
}
#endif

// ---- layout parameter margin ----

constexpr const char* kMarginKeys[] = {"left", "top", "right", "bottom"};

// parameter:setMargin{left = , top = , right = , bottom = }: a missing key is 0, and so is a value
// that is not a number. The table is read with metamethods; a second argument that is not a table
// raises the interpreter's own indexing error.
int LayoutParameter_setMargin(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(
            L,
            "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n",
            argc, 1);
    }
    auto* parameter = receiver<ui::LayoutParameter>(L, "btui.LayoutParameter");
    if (!parameter) return lua_binding::raiseInvalidSelf(L, "setMargin");
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, kMarginKeys[i]);
        // A metamethod that raised: the frame raises its error, and nothing is set.
        if (!lua_binding::readTableField(L, 2)) return 0;
        if (!lua_isnil(L, -1)) values[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    parameter->setMargin(ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

int LayoutParameter_getMargin(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) {
        return luaL_error(
            L,
            "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n",
            argc, 0);
    }
    auto* parameter = receiver<ui::LayoutParameter>(L, "btui.LayoutParameter");
    if (!parameter) return lua_binding::raiseInvalidSelf(L, "getMargin");
    const ui::Margin margin = parameter->getMargin();
    const float values[4] = {margin.left, margin.top, margin.right, margin.bottom};
    lua_newtable(L);
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, kMarginKeys[i]);
        lua_pushnumber(L, values[i]);
        lua_rawset(L, -3);
    }
    return 1;
}

// ---- focus listener ----

constexpr const char* kFocusListenerType = "bt.EventListenerFocus";
constexpr auto kFocusKind = ScriptHandlerMgr::HandlerType::FocusChanged;

// Handlers are filed under the listener as the Ref it is, the key the engine forgets it by.
void* handlerKey(EventListenerFocus* listener) {
    return static_cast<void*>(static_cast<Ref*>(listener));
}

// (widget losing focus, widget getting focus); either may be nil.
void setFocusCallback(EventListenerFocus* listener, int handler) {
    listener->onFocusChange = [handler](ui::Widget* lost, ui::Widget* gained) {
        LuaStack* stack = currentStack();
        if (!stack) return;
        stack->pushRefObject(lost, "btui.Widget");
        stack->pushRefObject(gained, "btui.Widget");
        stack->callHandler(handler, 2);
    };
}

void pushListener(lua_State* L, EventListenerFocus* listener) {
    toluafix_push_object(L, static_cast<int>(listener->_ID), &listener->_luaID, static_cast<void*>(listener),
                         kFocusListenerType);
}

int EventListenerFocus_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.EventListenerFocus:create", argc, 0);
    EventListenerFocus* listener = EventListenerFocus::create();
    if (!listener) return 0;
    pushListener(L, listener);
    return 1;
}

int EventListenerFocus_registerScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.EventListenerFocus:registerScriptHandler",
                          argc, 1);
    }
    auto* listener = receiver<EventListenerFocus>(L, kFocusListenerType);
    if (!listener) return lua_binding::raiseInvalidSelf(L, "registerScriptHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(listener), handler, kFocusKind);
    setFocusCallback(listener, handler);
    return 0;
}

// A new listener with its own copy of the source's script handler, so that it keeps working after
// the source is gone. Nothing else of the source is copied.
int EventListenerFocus_clone(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.EventListenerFocus:clone", argc, 0);
    auto* source = receiver<EventListenerFocus>(L, kFocusListenerType);
    EventListenerFocus* copy = EventListenerFocus::create();
    if (!copy) return 0;
    const int handler =
        source ? ScriptHandlerMgr::getInstance()->findObjectHandler(handlerKey(source), kFocusKind) : 0;
    LuaEngine* engine = LuaEngine::peekInstance();
    const int duplicate = handler != 0 && engine ? engine->duplicateScriptHandler(handler) : 0;
    if (duplicate > 0) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(copy), duplicate, kFocusKind);
        setFocusCallback(copy, duplicate);
    }
    pushListener(L, copy);
    return 1;
}

}  // namespace

void openWidgetFunctions(lua_State* L) {
    static const luaL_Reg widget[] = {{"addTouchEventListener", Widget_addTouchEventListener},
                                      {"addClickEventListener", Widget_addClickEventListener}};
    static const luaL_Reg pageView[] = {{"addEventListener", PageView_addEventListener},
                                        {"addScrollEventListener", PageView_addScrollEventListener}};
    static const luaL_Reg scrollView[] = {{"addEventListener", ScrollView_addEventListener}};
    static const luaL_Reg listView[] = {{"addEventListener", ListView_addEventListener},
                                        {"addScrollViewEventListener", ListView_addScrollViewEventListener}};
    static const luaL_Reg layoutParameter[] = {{"setMargin", LayoutParameter_setMargin},
                                               {"getMargin", LayoutParameter_getMargin}};
    lua_binding::installClassFunctions(L, "btui.Widget", widget);
#ifdef BOLT_LUA_UI_CHECKBOX
    static const luaL_Reg checkBox[] = {{"addEventListener", CheckBox_addEventListener}};
    lua_binding::installClassFunctions(L, "btui.CheckBox", checkBox);
#endif
#ifdef BOLT_LUA_UI_SLIDER
    static const luaL_Reg slider[] = {{"addEventListener", Slider_addEventListener}};
    lua_binding::installClassFunctions(L, "btui.Slider", slider);
#endif
#ifdef BOLT_LUA_UI_TEXTFIELD
    static const luaL_Reg textField[] = {{"addEventListener", TextField_addEventListener}};
    lua_binding::installClassFunctions(L, "btui.TextField", textField);
#endif
    lua_binding::installClassFunctions(L, "btui.PageView", pageView);
    lua_binding::installClassFunctions(L, "btui.ScrollView", scrollView);
    lua_binding::installClassFunctions(L, "btui.ListView", listView);
    lua_binding::installClassFunctions(L, "btui.LayoutParameter", layoutParameter);
#ifdef BOLT_LUA_UI_EDITBOX
    static const luaL_Reg editBox[] = {
        {"registerScriptEditBoxHandler", EditBox_registerScriptEditBoxHandler},
        {"unregisterScriptEditBoxHandler", EditBox_unregisterScriptEditBoxHandler},
        {"addIosKeyboardAdjustCallback", EditBox_addIosKeyboardAdjustCallback}};
    lua_binding::installClassFunctions(L, "btui.EditBox", editBox);
#endif
}

void openFocusListenerFunctions(lua_State* L) {
    static const luaL_Reg focus[] = {{"create", EventListenerFocus_create},
                                     {"registerScriptHandler", EventListenerFocus_registerScriptHandler},
                                     {"clone", EventListenerFocus_clone}};
    lua_binding::installClassFunctions(L, kFocusListenerType, focus);
}

}  // namespace lua_ui_manual
}  // namespace bolt

int lua_bolt_open_ui_manual(lua_State* L) {
    if (L == nullptr) return 0;
    bolt::lua_ui_manual::openWidgetFunctions(L);
    return 0;
}

int lua_bolt_open_focus_listener_manual(lua_State* L) {
    if (L == nullptr) return 0;
    bolt::lua_ui_manual::openFocusListenerFunctions(L);
    return 0;
}
