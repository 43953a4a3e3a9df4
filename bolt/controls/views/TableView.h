#pragma once

#include <cstdint>
#include <algorithm>
#include <vector>

#include "bolt/controls/views/ScrollView.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {
namespace extension {

class TableView;

// An ordered set of indices kept in one sorted array: once it has held as many indices as a screen
// of cells, inserting and erasing allocate nothing.
class IndexSet {
public:
    bool contains(std::int64_t idx) const { return std::binary_search(_items.begin(), _items.end(), idx); }
    void insert(std::int64_t idx) {
        auto at = std::lower_bound(_items.begin(), _items.end(), idx);
        if (at == _items.end() || *at != idx) _items.insert(at, idx);
    }
    void erase(std::int64_t idx) {
        auto at = std::lower_bound(_items.begin(), _items.end(), idx);
        if (at != _items.end() && *at == idx) _items.erase(at);
    }
    void clear() { _items.clear(); }
    const std::vector<std::int64_t>& items() const { return _items; }

private:
    std::vector<std::int64_t> _items;
};

// A node the table places at one index; -1 while it has none (new, or in the reuse pool).
class TableViewCell : public Node {
public:
    static TableViewCell* create();

    std::int64_t getIdx() const { return _idx; }
    void setIdx(std::int64_t idx) { _idx = idx; }
    void reset() { _idx = -1; }

private:
    std::int64_t _idx = -1;
};

// Told about taps and highlights of cells and about cells going back to the reuse pool.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellWasTouched(TableView* table, TableViewCell* cell) {}
    virtual void tableCellDidHighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellDidUnhighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellWillBeRecycled(TableView* table, TableViewCell* cell) {}
};

// What the table shows: how many cells, how big each is, and the cell for an index (taken from
// the reuse pool through dequeueCell where one is free).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() {}
    virtual Size tableCellSizeForIndex(TableView* table, std::int64_t idx) { return defaultCellSize(table); }
    // The table asks each index through tableCellSizeForIndex; this default is never called by it.
    virtual Size defaultCellSize(TableView* table) { return Size::ZERO; }
    virtual TableViewCell* tableCellAtIndex(TableView* table, std::int64_t idx) = 0;
    virtual std::int64_t numberOfCellsInTableView(TableView* table) = 0;
};

// A scroll view showing a long list of cells along one axis. Only the cells in the visible index
// range live in the container; the others go to a reuse pool. The start of every cell along the
// axis is kept in a table, so the cell under a point is found by binary search.
//
// The data source and the delegate are often script code: any of their calls may reload the table,
// change its cells or take the table away. The table keeps itself alive across them, walks copies
// of its cell lists, and stops telling the delegate anything once the table is gone.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int { TOP_DOWN = 0, BOTTOM_UP = 1 };

    // Null when the table cannot be initialised. No cells exist before the first scroll report
    // (reloadData makes one).
    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    TableView();
    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr);

    // Neither is retained: each outlives the table, or leaves it before it goes.
    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) {
        _dataSource = source;
        _ownedDataSource.reset();
    }
    TableViewDelegate* getDelegate() { return _tableDelegate; }
    void setDelegate(TableViewDelegate* delegate) {
        _tableDelegate = delegate;
        _ownedTableDelegate.reset();
    }
    // For a data source or delegate that is an engine object nothing else keeps (a script adapter):
    // the table holds it for as long as it serves the table.
    template <class Adapter>
    void adoptDataSource(Adapter* adapter) {
        RefPtr<Ref> keep(adapter);
        setDataSource(adapter);
        _ownedDataSource = std::move(keep);
    }
    template <class Adapter>
    void adoptDelegate(Adapter* adapter) {
        RefPtr<Ref> keep(adapter);
        setDelegate(adapter);
        _ownedTableDelegate = std::move(keep);
    }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _fillOrder; }

    void updateCellAtIndex(std::int64_t idx);
    void insertCellAtIndex(std::int64_t idx);
    void removeCellAtIndex(std::int64_t idx);
    void reloadData();
    // The oldest cell of the reuse pool, taken out of it; null when the pool is empty.
    TableViewCell* dequeueCell();
    TableViewCell* cellAtIndex(std::int64_t idx);

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override {}

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    void _updateContentSize();

    // The cells in use and in the pool, for callers that watch the table's footprint.
    std::size_t usedCellCount() const { return static_cast<std::size_t>(_usedCells.size()); }
    const IndexSet& usedIndices() const { return _usedIndices; }
    std::size_t freedCellCount() const { return static_cast<std::size_t>(_freedCells.size()); }
    // The start of each cell along the axis, then the end of the last.
    const std::vector<float>& cellPositions() const { return _cellPositions; }
    // The index of the cell under a point of the container, -1 beyond the cells.
    std::int64_t _cellIndexAtPoint(Vec2 point);

protected:
    void _rebuildCellPositions();
    Vec2 _rawOriginForIndex(std::int64_t index);
    Vec2 _cellOriginForIndex(std::int64_t index);
    std::int64_t _searchCellIndex(Vec2 point);
    // Takes a used cell out of use, tells the delegate and puts it in the pool. False when the
    // delegate took the table away (the cell is pooled all the same).
    bool _recycleCell(TableViewCell* cell);
    void _placeCellAtIndex(std::int64_t index, TableViewCell* cell);
    void _adoptCell(TableViewCell* cell);
    // Tells the delegate a cell that has left the used cells is about to be recycled, unless
    // `quiet`; then puts it in the pool with no index, out of the container. False when the
    // delegate took the table away.
    bool poolCell(TableViewCell* cell, bool quiet = false);
    // Moves the used cells from place `from` on to the index `shift` away, in the given order.
    void shiftUsedCells(std::int64_t from, std::int64_t shift);
    // Forgets the touched cell, telling the delegate it is no longer highlighted. The caller holds
    // a guard and checks it afterwards.
    void dropTouchedCell();
    std::int64_t cellCount();
    Size cellSize(std::int64_t index);
    // The offset table's entry, the nearest one for an index it does not reach.
    float cellPosition(std::int64_t index) const;

    // Not owned: a cell that leaves the table (recycled, or freed) is no longer the touched one.
    WeakRef<TableViewCell> _touchedCell;
    VerticalFillOrder _fillOrder = VerticalFillOrder::BOTTOM_UP;
    IndexSet _usedIndices;
    std::vector<float> _cellPositions;
    Vector<TableViewCell*> _usedCells;
    Vector<TableViewCell*> _freedCells;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableDelegate = nullptr;
    RefPtr<Ref> _ownedDataSource;
    RefPtr<Ref> _ownedTableDelegate;
    Direction _oldDirection = Direction::NONE;
    bool _usedCellsDirty = false;
    // Counts reloads: an operation whose call-out reloaded the table stops there, since the reload
    // has laid the table out afresh.
    std::uint64_t _reloads = 0;
};

}  // namespace extension
}  // namespace bolt
