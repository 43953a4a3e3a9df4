// The extension layer's script hooks (controls, updaters, scroll and table views) and the
// extension module opener.

#include "bolt/scripting/lua-bindings/extension/LuaExtensionManual.h"

#include <cmath>
#include <new>

#include "bolt/controls/Control.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyDictionary.h"
#include "bolt/network/update/AssetsManagerEx.h"
#include "bolt/network/update/EventAssetsManagerEx.h"
#include "bolt/network/update/EventListenerAssetsManagerEx.h"
#include "bolt/particle3d/core/Particle3D.h"
#include "bolt/particle3d/core/ParticlePool.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_extension_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

using bolt::ScriptHandlerMgr;
using bolt::extension::AssetsManager;
using bolt::extension::AssetsManagerEx;
using bolt::extension::Control;
using bolt::extension::ControlEvent;
using bolt::extension::EventAssetsManagerEx;
using bolt::extension::EventListenerAssetsManagerEx;
using bolt::extension::ScrollView;
using bolt::extension::TableView;
using bolt::extension::TableViewCell;
using HandlerKind = bolt::ScriptHandlerMgr::HandlerType;

LuaScriptAdapter::~LuaScriptAdapter() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaAssetsManagerDelegateProtocol::forward(int kind, int* value) {
    if (ScriptHandlerMgr::getInstance()->findObjectHandler(this, kind) == 0) return;
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    if (!engine) return;
    bolt::HandlerEventData data(this, value);
    engine->handleScriptEvent(kind, &data);
}

void LuaAssetsManagerDelegateProtocol::onUpdateProgress(int percent) {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateProgress), &percent);
}

void LuaAssetsManagerDelegateProtocol::onUpdateSuccess() {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateSuccess), nullptr);
}

void LuaAssetsManagerDelegateProtocol::onUpdateError(int errorCode) {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateError), &errorCode);
}

namespace {

// Views are registered under their node address, the object scripts hold.
void* viewKey(ScrollView* view) {
    return static_cast<void*>(static_cast<bolt::Node*>(view));
}

// The view's handler of a kind, or 0 (also without a view or a running script engine).
int viewHandler(ScrollView* view, HandlerKind kind) {
    if (!view || !bolt::LuaEngine::peekInstance()) return 0;
    return ScriptHandlerMgr::getInstance()->findObjectHandler(viewKey(view), kind);
}

void sendViewEmptyEvent(ScrollView* view, HandlerKind kind) {
    const int handler = viewHandler(view, kind);
    if (handler == 0) return;
    bolt::CommonEventData data(handler, "");
    bolt::ScriptEngineEvent event{bolt::kScriptEventCommon, &data};
    bolt::LuaEngine::peekInstance()->sendScriptEvent(&event);
}

// A table event with the cell it is about (null for scrolled and zoomed).
void sendTableEvent(ScrollView* table, HandlerKind kind, TableViewCell* cell) {
    if (viewHandler(table, kind) == 0) return;
    bolt::LuaEventTableCellData cellData{cell ? static_cast<void*>(static_cast<bolt::Node*>(cell)) : nullptr};
    bolt::HandlerEventData data(viewKey(table), &cellData);
    bolt::LuaEngine::peekInstance()->handleScriptEvent(int(kind), &data);
}

void sendCellEvent(TableView* table, HandlerKind kind, TableViewCell* cell) {
    if (cell) sendTableEvent(table, kind, cell);
}

// Asks the table's data-source handler of a kind with the index (none for the count); the reader
// takes the results. False when there is no handler or the call failed.
bool askTable(TableView* table, HandlerKind kind, std::int64_t index, int results,
              const bolt::LuaEngine::ResultsCallback& reader) {
    if (viewHandler(table, kind) == 0) return false;
    ssize_t idx = static_cast<ssize_t>(index);
    bolt::LuaTableViewEventData record{&idx};
    bolt::HandlerEventData data(viewKey(table), &record);
    return bolt::LuaEngine::peekInstance()->handleScriptEventWithResults(int(kind), &data, results, reader) !=
           0;
}

// A number answered by a script, 0 for anything else.
lua_Number numberAt(lua_State* L, int index) {
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0;
}

}  // namespace

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view) {
    sendViewEmptyEvent(view, HandlerKind::ScrollViewScrolled);
}

void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view) {
    sendViewEmptyEvent(view, HandlerKind::ScrollViewZoomed);
}

void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view) {
    sendTableEvent(view, HandlerKind::ScrollViewScrolled, nullptr);
}

void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view) {
    sendTableEvent(view, HandlerKind::ScrollViewZoomed, nullptr);
}

void LUA_TableViewDelegate::tableCellWasTouched(TableView* table, TableViewCell* cell) {
    sendCellEvent(table, HandlerKind::TableCellTouched, cell);
}

void LUA_TableViewDelegate::tableCellDidHighlight(TableView* table, TableViewCell* cell) {
    sendCellEvent(table, HandlerKind::TableCellHighlighted, cell);
}

void LUA_TableViewDelegate::tableCellDidUnhighlight(TableView* table, TableViewCell* cell) {
    sendCellEvent(table, HandlerKind::TableCellUnhighlighted, cell);
}

void LUA_TableViewDelegate::tableCellWillBeRecycled(TableView* table, TableViewCell* cell) {
    sendCellEvent(table, HandlerKind::TableCellWillRecycle, cell);
}

bolt::Size LUA_TableViewDataSource::tableCellSizeForIndex(TableView* table, std::int64_t idx) {
    bolt::Size size;
    // The handler returns the height, then the width: the width is on top.
    askTable(table, HandlerKind::TableCellSizeQuery, idx, 2, [&size](lua_State* L, int) {
        size.width = static_cast<float>(numberAt(L, -1));
        size.height = static_cast<float>(numberAt(L, -2));
        lua_pop(L, 2);
    });
    return size;
}

TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(TableView* table, std::int64_t idx) {
    TableViewCell* cell = nullptr;
    askTable(table, HandlerKind::TableCellQuery, idx, 1, [&cell](lua_State* L, int) {
        cell = bolt::lua_binding::argument<TableViewCell>(L, -1, "bt.TableViewCell");
        lua_pop(L, 1);
    });
    // A cell shown elsewhere (in this table at another index, or in another tree) cannot be placed.
    if (cell && cell->getParent()) {
        bolt::printLog("TableView: the script's cell for index %lld already has a parent; none is placed",
                       static_cast<long long>(idx));
        return nullptr;
    }
    return cell;
}

std::int64_t LUA_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
    lua_Number count = 0;
    askTable(table, HandlerKind::TableCellCountQuery, 0, 1, [&count](lua_State* L, int) {
        count = numberAt(L, -1);
        lua_pop(L, 1);
    });
    if (std::isnan(count) || count < 0 || count > static_cast<lua_Number>(kMaxCells)) {
        const std::int64_t clamped = count > 0 ? kMaxCells : 0;
        // The table asks on every scroll step: one line per data source is enough.
        if (!_reportedClamp) {
            bolt::printLog("TableView: the script answered %g cells; %lld are shown", count,
                           static_cast<long long>(clamped));
            _reportedClamp = true;
        }
        return clamped;
    }
    return static_cast<std::int64_t>(count);
}

namespace bolt::lua_extension_manual {
namespace {

int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// A control event mask from a script number: only the nine event bits count; anything that is no
// number in the int range (NaN included) is no bit at all.
int controlEventMask(lua_State* L, int index) {
    const lua_Number value = lua_tonumber(L, index);
    if (!(value >= 0 && value < 2147483648.0)) return 0;
    return static_cast<int>(value) & ((1 << ControlEvent::kBitCount) - 1);
}

// "registerControlEventHandler" of "bt.Control" (control, function, mask): the function becomes the
// control's handler of kind 7 + i for every event bit i set in the mask.
int Control_registerControlEventHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
                          "bt.Control:registerControlEventHandler", argc, 2);
    auto* control = lua_binding::receiver<Control>(L, "bt.Control");
    if (!control) return 0;
    const int mask = controlEventMask(L, 3);
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        if (!(mask & (1 << i))) continue;
        // An id of its own per bit: replacing or dropping the handler of one bit releases that id,
        // which must not take the function away from the other bits.
        const int handler = toluafix_store_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->registerScriptHandler(
            static_cast<void*>(control), handler, int(ScriptHandlerMgr::HandlerType::ControlEventBit0) + i);
    }
    return 0;
}

// "unregisterControlEventHandler" of "bt.Control" (control, mask): drops the handler of the lowest
// event bit set in the mask; the other bits keep theirs.
int Control_unregisterControlEventHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
                          "bt.Control:unregisterControlEventHandler", argc, 1);
    auto* control = lua_binding::receiver<Control>(L, "bt.Control");
    if (!control) return 0;
    const int mask = controlEventMask(L, 2);
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        if (!(mask & (1 << i))) continue;
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
            static_cast<void*>(control), int(ScriptHandlerMgr::HandlerType::ControlEventBit0) + i);
        break;
    }
    return 0;
}

// ---- scroll and table views ----

// The views own their script adapters. Each adapter is also put in the view's user object, where
// scripts have always found it, but nothing depends on it staying there: a script may replace the
// user object (through any class's "setUserObject") and the view goes on calling its handlers.

// The table's user object as the dictionary of its adapters, made when it has none. Null when the
// user object is something else that a script put there: it stays as it is.
__Dictionary* adapterDictionary(TableView* table) {
    Ref* current = table->getUserObject();
    if (current) return dynamic_cast<__Dictionary*>(current);
    __Dictionary* dictionary = __Dictionary::create();
    if (dictionary) table->setUserObject(dictionary);
    return dictionary;
}

// "setDelegate" of "bt.ScrollView" (view): a new script delegate, owned by the view.
int ScrollView_setDelegate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(
            L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n", argc,
            0);
    auto* view = lua_binding::receiver<ScrollView>(L, "bt.ScrollView");
    if (!view) return 0;
    auto* adapter = new (std::nothrow) LuaScrollViewDelegate();
    if (!adapter) return 0;
    view->setUserObject(adapter);
    view->adoptDelegate(adapter);
    adapter->release();
    return 0;
}

// The handler types a scroll view reports (scrolled, zoomed) and those a table view reports on top.
constexpr int kLastScrollViewType = 1;
constexpr int kLastTableViewType = 8;

// A view handler type from a script number: only the view's own types, so that no number can tie a
// function to an unrelated kind of the view (a node's enter and exit handler is kind 0).
bool viewHandlerType(lua_State* L, int index, int lastType, int* type) {
    const lua_Number value = lua_tonumber(L, index);
    if (!(value >= 0 && value < lastType + 1)) return false;
    *type = static_cast<int>(value);
    return true;
}

// "registerScriptHandler" (view, function, type) and "unregisterScriptHandler" (view, type) of the
// views: the function becomes, or stops being, the view's handler of kind type + 21.
int viewHandlerCall(lua_State* L, bool registering, const char* countError, const char* scriptName,
                    const char* scriptType, int lastType) {
    const int expected = registering ? 2 : 1;
    const int argc = argumentCount(L);
    if (argc != expected) return luaL_error(L, countError, scriptName, argc, expected);
    auto* view = lua_binding::receiver<ScrollView>(L, scriptType);
    int type = 0;
    // Only the kinds of the views: any other number would tie the function to an unrelated kind.
    if (!view || !viewHandlerType(L, expected + 1, lastType, &type)) return 0;
    const int kind = int(HandlerKind::ScrollViewScrolled) + type;
    if (registering) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(viewKey(view),
                                                               toluafix_store_function(L, 2, 0), kind);
    } else {
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(viewKey(view), kind);
    }
    return 0;
}

int ScrollView_registerScriptHandler(lua_State* L) {
    return viewHandlerCall(L, true,
                           "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
                           "bt.ScrollView:registerScriptHandler", "bt.ScrollView", kLastScrollViewType);
}

int ScrollView_unregisterScriptHandler(lua_State* L) {
    return viewHandlerCall(L, false,
                           "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
                           "bt.ScrollView:unregisterScriptHandler", "bt.ScrollView", kLastScrollViewType);
}

int TableView_registerScriptHandler(lua_State* L) {
    return viewHandlerCall(L, true, lua_binding::kCountErrorNewline, "bt.TableView:registerScriptHandler",
                           "bt.TableView", kLastTableViewType);
}

int TableView_unregisterScriptHandler(lua_State* L) {
    return viewHandlerCall(L, false, lua_binding::kCountErrorNewline, "bt.TableView:unregisterScriptHandler",
                           "bt.TableView", kLastTableViewType);
}

// "setDelegate" and "setDataSource" of "bt.TableView" (table): a new adapter, owned by the table
// through `install` and kept in its adapter dictionary under its key (replacing the one before).
template <class Adapter>
int installTableAdapter(lua_State* L, const char* countError, const char* key,
                        void (*install)(TableView*, Adapter*)) {
    const int argc = argumentCount(L);
    if (argc != 0) return luaL_error(L, countError, argc, 0);
    auto* table = lua_binding::receiver<TableView>(L, "bt.TableView");
    if (!table) return 0;
    auto* adapter = new (std::nothrow) Adapter();
    if (!adapter) return 0;
    if (__Dictionary* dictionary = adapterDictionary(table)) dictionary->setObject(adapter, key);
    install(table, adapter);
    adapter->release();
    return 0;
}

int TableView_setDelegate(lua_State* L) {
    return installTableAdapter<LUA_TableViewDelegate>(
        L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n",
        "TableViewDelegate",
        [](TableView* table, LUA_TableViewDelegate* adapter) { table->adoptDelegate(adapter); });
}

int TableView_setDataSource(lua_State* L) {
    return installTableAdapter<LUA_TableViewDataSource>(
        L, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n",
        "TableViewDataSource",
        [](TableView* table, LUA_TableViewDataSource* adapter) { table->adoptDataSource(adapter); });
}

// "create" of "bt.TableView" (class, view size, optional container): a table answered by the
// table's own script handlers, which the script registers next.
int TableView_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2)
        return luaL_error(
            L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n", argc, 1);
    // The container may be nil (the table makes its own), else it must be a node.
    Node* container = argc == 2 ? lua_binding::argument<Node>(L, 3, "bt.Node") : nullptr;
    if (argc == 2 && !container && !lua_isnil(L, 3))
        return luaL_error(L, "invalid arguments in function '%s'", "lua_bolt_extension_TableView_create");
    auto* source = new (std::nothrow) LUA_TableViewDataSource();
    if (!source) return 0;
    Size size;
    if (!luaval_to_Size(L, 2, &size, "bt.TableView:create")) size = Size::ZERO;
    TableView* table =
        argc == 2 ? TableView::create(source, size, container) : TableView::create(source, size);
    __Dictionary* dictionary = table ? __Dictionary::create() : nullptr;
    if (!dictionary) {
        if (table) table->setDataSource(nullptr);
        source->release();
        return 0;
    }
    table->adoptDataSource(source);
    table->reloadData();
    dictionary->setObject(source, "TableViewDataSource");
    table->setUserObject(dictionary);
    source->release();
    object_to_luaval<TableView>(L, "bt.TableView", table);
    return 1;
}

// "setDelegate" of "bt.AssetsManager" (manager, function, type): type 0 progress, 1 success,
// 2 error. One adapter per updater serves all three.
int AssetsManager_setDelegate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.AssetsManager:setDelegate", argc, 2);
    auto* manager = lua_binding::receiver<AssetsManager>(L, "bt.AssetsManager");
    if (!manager) return 0;
    auto* adapter = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (!adapter) {
        adapter = new (std::nothrow) LuaAssetsManagerDelegateProtocol();
        if (!adapter) return 0;
        // Owned by the updater; also its user object, where scripts have always found it.
        manager->setUserObject(adapter);
        manager->adoptDelegate(adapter);
        adapter->release();
    }
    const int handler = toluafix_store_function(L, 2, 0);
    const lua_Number type = lua_tonumber(L, 3);
    const int kind = (type > -1.0e6 && type < 1.0e6 ? static_cast<int>(type) : -1000000) +
                     int(ScriptHandlerMgr::HandlerType::AssetsUpdateProgress);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(adapter), handler, kind);
    return 0;
}

// "create" of "bt.EventListenerAssetsManagerEx" (class, manager, function).
int EventListenerAssetsManagerEx_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, lua_binding::kCountErrorBlankNewline, "create", argc, 2);
    auto* manager = lua_binding::argument<AssetsManagerEx>(L, 2, "bt.AssetsManagerEx");
    if (!manager)
        return luaL_error(L, "invalid arguments in function '%s'",
                          "lua_bolt_extension_EventListenerAssetsManagerEx_create");
    const int handler = toluafix_store_function(L, 3, 0);
    EventListenerAssetsManagerEx* listener = EventListenerAssetsManagerEx::create(
        manager, [origin = LuaCallbackOrigin(L), handler](EventAssetsManagerEx* event) {
            // Events outlive nothing, but the listener may outlive the interpreter that made it.
            LuaStack* stack = origin.liveStack();
            if (!stack) return;
            LuaStackFrame frame(stack->getLuaState());
            object_to_luaval<EventAssetsManagerEx>(stack->getLuaState(), "bt.EventAssetsManagerEx", event);
            stack->callHandler(handler, 1);
        });
    object_to_luaval<EventListenerAssetsManagerEx>(L, "bt.EventListenerAssetsManagerEx", listener);
    return 1;
}

// "getParticlePool" of "bt.ParticleSystem3D" (system): the pool inside the system, a plain value
// that lives as long as the system (its handle empties when the system goes).
int ParticleSystem3D_getParticlePool(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorBlankNewline, "bt.ParticleSystem3D:getParticlePool", argc, 0);
    auto* system = lua_binding::receiver<ParticleSystem3D>(L, "bt.ParticleSystem3D");
    if (!system) return 0;
    bolt::lua_binding::plain_object_to_luaval(L, "bt.ParticlePool", &system->getParticlePool());
    return 1;
}

// "getActiveDataList" (also "getActiveParticleList") of "bt.ParticlePool" (pool): a new table of
// the live particles, keyed from 1 in the pool's order.
int ParticlePool_getActiveDataList(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorBlankNewline, "bt.ParticlePool:getActiveParticleList", argc, 0);
    auto* pool = lua_binding::receiver<ParticlePool>(L, "bt.ParticlePool");
    if (!pool) return 0;
    lua_newtable(L);
    int key = 1;
    for (Particle3D* particle : pool->getActiveParticleList()) {
        if (!particle) continue;
        lua_pushnumber(L, key++);
        bolt::lua_binding::plain_object_to_luaval(L, "bt.Particle3D", particle);
        lua_rawset(L, -3);
    }
    return 1;
}

}  // namespace
}  // namespace bolt::lua_extension_manual

int lua_bolt_open_extension_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_extension_manual;
    static const luaL_Reg control[] = {
        {"registerControlEventHandler", Control_registerControlEventHandler},
        {"unregisterControlEventHandler", Control_unregisterControlEventHandler}};
    bolt::lua_binding::installClassFunctions(L, "bt.Control", control);
    static const luaL_Reg assetsManager[] = {{"setDelegate", AssetsManager_setDelegate}};
    bolt::lua_binding::installClassFunctions(L, "bt.AssetsManager", assetsManager);
    static const luaL_Reg scrollView[] = {{"setDelegate", ScrollView_setDelegate},
                                          {"registerScriptHandler", ScrollView_registerScriptHandler},
                                          {"unregisterScriptHandler", ScrollView_unregisterScriptHandler}};
    bolt::lua_binding::installClassFunctions(L, "bt.ScrollView", scrollView);
    static const luaL_Reg tableView[] = {{"setDelegate", TableView_setDelegate},
                                         {"setDataSource", TableView_setDataSource},
                                         {"create", TableView_create},
                                         {"registerScriptHandler", TableView_registerScriptHandler},
                                         {"unregisterScriptHandler", TableView_unregisterScriptHandler}};
    bolt::lua_binding::installClassFunctions(L, "bt.TableView", tableView);
    static const luaL_Reg listener[] = {{"create", EventListenerAssetsManagerEx_create}};
    bolt::lua_binding::installClassFunctions(L, "bt.EventListenerAssetsManagerEx", listener);
    static const luaL_Reg particleSystem[] = {{"getParticlePool", ParticleSystem3D_getParticlePool}};
    bolt::lua_binding::installClassFunctions(L, "bt.ParticleSystem3D", particleSystem);
    static const luaL_Reg particlePool[] = {{"getActiveDataList", ParticlePool_getActiveDataList},
                                            {"getActiveParticleList", ParticlePool_getActiveDataList}};
    bolt::lua_binding::installClassFunctions(L, "bt.ParticlePool", particlePool);
    return 0;
}

int lua_bolt_open_extension_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_extension, lua_bolt_open_extension_manual});
}
