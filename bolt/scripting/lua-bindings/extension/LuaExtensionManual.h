#pragma once

// The extension layer's script hooks that the generated "bt" extension classes cannot take by
// themselves: the control event handlers ("bt.Control":"registerControlEventHandler" and
// "unregisterControlEventHandler"), the single-package updater's script delegate
// ("bt.AssetsManager":"setDelegate"), the scroll and table views' delegates, data source and
// handlers ("bt.ScrollView" and "bt.TableView": "setDelegate", "setDataSource", "create",
// "registerScriptHandler", "unregisterScriptHandler") and the manifest updater's listener creator
// ("bt.EventListenerAssetsManagerEx":"create"). The views and the updater own their script adapters
// (each is also put in the user object, which scripts may replace). Classes the engine does not have
// yet get nothing.

#include <cstdint>

#include "bolt/controls/views/ScrollView.h"
#include "bolt/controls/views/TableView.h"
#include "bolt/foundation/Ref.h"
#include "bolt/network/update/AssetsManager.h"

struct lua_State;

// Base of the native objects that stand between an engine interface and script handlers. Scripts
// never receive an adapter, so the script engine never hears of its death: it drops the script
// functions registered for it itself, so that a later object at the same address does not inherit
// them.
class LuaScriptAdapter : public bolt::Ref {
public:
    ~LuaScriptAdapter() override;
};

// The single-package updater's delegate for scripts: it forwards progress (handler kind 31, with
// the percent), success (kind 32, no arguments) and error (kind 33, with the error code) to the
// script functions registered for it. Owned by the updater.
class LuaAssetsManagerDelegateProtocol : public LuaScriptAdapter,
                                         public bolt::extension::AssetsManagerDelegateProtocol {
public:
    LuaAssetsManagerDelegateProtocol() = default;

    void onUpdateProgress(int percent) override;
    void onUpdateSuccess() override;
    void onUpdateError(int errorCode) override;

private:
    void forward(int kind, int* value);
};

// A scroll view's delegate for scripts: scrolled and zoomed reach the view's handlers of kinds 21
// and 22 as common events with an empty name. Owned by the view.
class LuaScrollViewDelegate : public LuaScriptAdapter, public bolt::extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(bolt::extension::ScrollView* view) override;
    void scrollViewDidZoom(bolt::extension::ScrollView* view) override;
};

// A table view's delegate for scripts: scrolled and zoomed (kinds 21, 22, with the table) and the
// cell's touch, highlight, unhighlight and recycling (kinds 23 to 26, with the table and the cell),
// each to the table's own handler of that kind. Owned by the table.
class LUA_TableViewDelegate : public LuaScriptAdapter, public bolt::extension::TableViewDelegate {
public:
    void scrollViewDidScroll(bolt::extension::ScrollView* view) override;
    void scrollViewDidZoom(bolt::extension::ScrollView* view) override;
    void tableCellWasTouched(bolt::extension::TableView* table,
                             bolt::extension::TableViewCell* cell) override;
    void tableCellDidHighlight(bolt::extension::TableView* table,
                               bolt::extension::TableViewCell* cell) override;
    void tableCellDidUnhighlight(bolt::extension::TableView* table,
                                 bolt::extension::TableViewCell* cell) override;
    void tableCellWillBeRecycled(bolt::extension::TableView* table,
                                 bolt::extension::TableViewCell* cell) override;
};

// A table view's data source answered by the table's script handlers: the cell size (kind 27; the
// script returns the height first, then the width), the cell (kind 28) and the count (kind 29).
// What a script answers is checked: a count beyond kMaxCells (or below 0, or no number) is logged
// and clamped, since the table keeps an offset per cell; a cell that is no table cell or already
// has a parent is refused (the index stays empty). Owned by the table.
class LUA_TableViewDataSource : public LuaScriptAdapter, public bolt::extension::TableViewDataSource {
public:
    static constexpr std::int64_t kMaxCells = 100000;

    bolt::Size tableCellSizeForIndex(bolt::extension::TableView* table, std::int64_t idx) override;
    bolt::extension::TableViewCell* tableCellAtIndex(bolt::extension::TableView* table,
                                                     std::int64_t idx) override;
    std::int64_t numberOfCellsInTableView(bolt::extension::TableView* table) override;

private:
    bool _reportedClamp = false;
};

// The hand-written extension functions, set into the registered classes. Returns 0.
int lua_bolt_open_extension_manual(lua_State* L);

// The extension layer's module opener, run once at launch (sixth of the engine modules): the
// generated extension classes, then the hand-written additions. Returns 1.
int lua_bolt_open_extension_module(lua_State* L);
