#include "bolt/controls/views/TableView.h"

#include <algorithm>
#include <new>

#include "bolt/director/events/Touch.h"

namespace bolt {
namespace extension {

TableViewCell* TableViewCell::create() {
    TableViewCell* cell = new (std::nothrow) TableViewCell();
    if (cell && cell->init()) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size) {
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    TableView* table = new (std::nothrow) TableView();
    // A table whose scroll view could not be set up has no container to place cells in.
    if (!table || !table->initWithViewSize(size, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->_rebuildCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView() = default;

TableView::~TableView() = default;

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _usedIndices.clear();
    _fillOrder = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    ScrollView::setDelegate(this);
    return true;
}

std::int64_t TableView::cellCount() {
    if (!_dataSource) return 0;
    return std::max<std::int64_t>(0, _dataSource->numberOfCellsInTableView(this));
}

Size TableView::cellSize(std::int64_t index) {
    return _dataSource ? _dataSource->tableCellSizeForIndex(this, index) : Size::ZERO;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_fillOrder == order) return;
    _fillOrder = order;
    if (!_usedCells.empty()) reloadData();
}

void TableView::reloadData() {
    CallbackGuard guard(this);
    ++_reloads;
    _oldDirection = Direction::NONE;
    // The cells leave the used lists before anyone hears of them: a recycled handler that reloads
    // or scrolls the table again starts from an empty table, and no cell is pooled twice.
    Vector<TableViewCell*> cells = std::move(_usedCells);
    _usedIndices.clear();
    _usedCellsDirty = false;
    for (TableViewCell* cell : cells) poolCell(cell, guard.isGone());
    if (guard.isGone()) return;
    _rebuildCellPositions();
    _updateContentSize();
    if (guard.isGone()) return;
    if (cellCount() > 0) scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(std::int64_t idx) {
    if (!_usedIndices.contains(idx)) return nullptr;
    for (TableViewCell* cell : _usedCells) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(std::int64_t idx) {
    if (idx < 0) return;
    CallbackGuard guard(this);
    const std::uint64_t reloads = _reloads;
    auto interrupted = [&] { return guard.isGone() || _reloads != reloads; };
    const std::int64_t count = cellCount();
    if (count == 0 || idx >= count || interrupted()) return;

    if (TableViewCell* cell = cellAtIndex(idx)) {
        if (!_recycleCell(cell) || interrupted()) return;
    }
    if (!_dataSource) return;
    RefPtr<TableViewCell> cell(_dataSource->tableCellAtIndex(this, idx));
    // A data source with no cell to give leaves the index empty; the next scroll asks again.
    if (!cell || interrupted()) return;
    _placeCellAtIndex(idx, cell.get());
    // A handler may have filled the index meanwhile.
    if (interrupted() || _usedIndices.contains(idx)) return;
    _adoptCell(cell.get());
}

void TableView::insertCellAtIndex(std::int64_t idx) {
    if (idx < 0) return;
    CallbackGuard guard(this);
    const std::uint64_t reloads = _reloads;
    auto interrupted = [&] { return guard.isGone() || _reloads != reloads; };
    const std::int64_t count = cellCount();
    if (count == 0 || idx >= count || interrupted()) return;

    if (TableViewCell* cell = cellAtIndex(idx)) {
        // Placed with the positions from before the insertion.
        shiftUsedCells(_usedCells.getIndex(cell), 1);
        if (interrupted()) return;
    }
    if (_dataSource) {
        RefPtr<TableViewCell> cell(_dataSource->tableCellAtIndex(this, idx));
        if (interrupted()) return;
        if (cell && !_usedIndices.contains(idx)) {
            _placeCellAtIndex(idx, cell.get());
            if (interrupted()) return;
            if (!_usedIndices.contains(idx)) _adoptCell(cell.get());
        }
    }
    _rebuildCellPositions();
    if (interrupted()) return;
    _updateContentSize();
}

void TableView::removeCellAtIndex(std::int64_t idx) {
    if (idx < 0) return;
    CallbackGuard guard(this);
    const std::uint64_t reloads = _reloads;
    auto interrupted = [&] { return guard.isGone() || _reloads != reloads; };
    const std::int64_t count = cellCount();
    if (count == 0 || idx >= count || interrupted()) return;

    TableViewCell* cell = cellAtIndex(idx);
    if (!cell) return;
    const std::int64_t place = _usedCells.getIndex(cell);
    if (!_recycleCell(cell) || interrupted()) return;
    _rebuildCellPositions();
    if (interrupted()) return;
    shiftUsedCells(place, -1);
}

void TableView::shiftUsedCells(std::int64_t from, std::int64_t shift) {
    if (from < 0) return;
    // A copy: placing a cell may ask the data source, whose handler may change the used cells.
    const Vector<TableViewCell*> cells = _usedCells;
    const std::int64_t size = static_cast<std::int64_t>(cells.size());
    auto move = [this](TableViewCell* cell, std::int64_t shift) {
        // One a handler took out of use meanwhile stays where it went.
        if (!_usedCells.contains(cell)) return;
        const std::int64_t newIdx = cell->getIdx() + shift;
        _usedIndices.erase(cell->getIdx());
        _placeCellAtIndex(newIdx, cell);
        _usedIndices.insert(newIdx);
    };
    // Moving up goes from the last cell down and moving down from the first cell up, so an index
    // is never taken by two cells at once in the index set.
    if (shift > 0) {
        for (std::int64_t i = size - 1; i >= from; --i) move(cells.at(i), shift);
    } else {
        for (std::int64_t i = from; i < size; ++i) move(cells.at(i), shift);
    }
}

TableViewCell* TableView::dequeueCell() {
    if (_freedCells.empty()) return nullptr;
    TableViewCell* cell = _freedCells.front();
    cell->retain();
    _freedCells.erase(0);
    cell->autorelease();
    return cell;
}

void TableView::_updateContentSize() {
    CallbackGuard guard(this);
    Size size = Size::ZERO;
    const std::int64_t count = cellCount();
    if (count > 0) {
        const float extent = cellPosition(count);
        size = _direction == Direction::HORIZONTAL ? Size(extent, _viewSize.height) : Size(_viewSize.width, extent);
    }
    setContentSize(size);

    if (_oldDirection != _direction) {
        // The container's start (its top for a vertical table) at the view's start.
        if (_direction == Direction::HORIZONTAL) {
            setContentOffset(Vec2::ZERO);
        } else {
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        }
        // The offset's report reached the delegate.
        if (guard.isGone()) return;
        _oldDirection = _direction;
    }
}

Vec2 TableView::_rawOriginForIndex(std::int64_t index) {
    const float start = cellPosition(index);
    return _direction == Direction::HORIZONTAL ? Vec2(start, 0.0f) : Vec2(0.0f, start);
}

Vec2 TableView::_cellOriginForIndex(std::int64_t index) {
    Vec2 origin = _rawOriginForIndex(index);
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) {
        origin.y = _container->getContentSize().height - origin.y - cellSize(index).height;
    }
    return origin;
}

void TableView::_rebuildCellPositions() {
    const std::int64_t count = cellCount();
    // Built apart and then taken: a size handler may reload the table, which rebuilds the table's
    // own offsets (for another count, perhaps) meanwhile.
    std::vector<float> positions(static_cast<std::size_t>(count) + 1, 0.0f);
    float sum = 0.0f;
    for (std::int64_t i = 0; i < count; ++i) {
        positions[static_cast<std::size_t>(i)] = sum;
        const Size size = cellSize(i);
        sum += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    positions[static_cast<std::size_t>(count)] = sum;
    _cellPositions = std::move(positions);
}

float TableView::cellPosition(std::int64_t index) const {
    if (_cellPositions.empty()) return 0.0f;
    const std::size_t last = _cellPositions.size() - 1;
    return _cellPositions[std::min(static_cast<std::size_t>(std::max<std::int64_t>(index, 0)), last)];
}

std::int64_t TableView::_searchCellIndex(Vec2 point) {
    const float value = _direction == Direction::HORIZONTAL ? point.x : point.y;
    std::int64_t low = 0;
    // Only cells the offset table knows of: a count that grew since it was built reaches no further.
    std::int64_t high = std::min(cellCount(), static_cast<std::int64_t>(_cellPositions.size()) - 1) - 1;
    // A value on the border of two cells belongs to whichever the search probes first.
    while (high >= low) {
        const std::int64_t mid = low + (high - low) / 2;
        const float start = _cellPositions[static_cast<std::size_t>(mid)];
        const float end = _cellPositions[static_cast<std::size_t>(mid) + 1];
        if (value >= start && value <= end) return mid;
        if (value < start) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return low <= 0 ? 0 : -1;
}

std::int64_t TableView::_cellIndexAtPoint(Vec2 point) {
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) point.y = _container->getContentSize().height - point.y;
    const std::int64_t found = _searchCellIndex(point);
    if (found == -1) return -1;
    return std::max<std::int64_t>(0, found) < cellCount() ? std::max<std::int64_t>(0, found) : -1;
}

bool TableView::poolCell(TableViewCell* cell, bool quiet) {
    CallbackGuard guard(this);
    RefPtr<TableViewCell> keep(cell);
    if (!quiet && _tableDelegate) _tableDelegate->tableCellWillBeRecycled(this, cell);
    // Pooled even when the handler took the table away: the guard still holds the table, which
    // stays whole should a script show it again.
    if (_touchedCell.get() == cell) _touchedCell.reset();
    _freedCells.pushBack(cell);
    cell->reset();
    if (cell->getParent() == _container.get()) _container->removeChild(cell, true);
    return !guard.isGone();
}

bool TableView::_recycleCell(TableViewCell* cell) {
    // Out of use before the delegate hears of it, so that nothing its handler does to the table
    // (a reload, another recycling) meets the cell again.
    RefPtr<TableViewCell> keep(cell);
    _usedIndices.erase(cell->getIdx());
    _usedCells.eraseObject(cell);
    _usedCellsDirty = true;
    return poolCell(cell);
}

void TableView::_placeCellAtIndex(std::int64_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(_cellOriginForIndex(index));
    cell->setIdx(index);
}

void TableView::_adoptCell(TableViewCell* cell) {
    if (cell->getParent() != _container.get()) _container->addChild(cell);
    _usedCells.pushBack(cell);
    _usedIndices.insert(cell->getIdx());
    _usedCellsDirty = true;
}

void TableView::scrollViewDidScroll(ScrollView*) {
    CallbackGuard guard(this);
    const std::uint64_t reloads = _reloads;
    auto interrupted = [&] { return guard.isGone() || _reloads != reloads; };
    const std::int64_t count = cellCount();
    if (count == 0 || interrupted()) return;

    if (_usedCellsDirty) {
        _usedCellsDirty = false;
        std::sort(_usedCells.begin(), _usedCells.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    if (_tableDelegate) {
        _tableDelegate->scrollViewDidScroll(this);
        if (interrupted()) return;
    }

    const float scaleX = _container->getScaleX();
    const float scaleY = _container->getScaleY();
    Vec2 offset = getContentOffset() * -1.0f;
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) offset.y += _viewSize.height / scaleY;
    std::int64_t startIdx = _cellIndexAtPoint(offset);

    if (_fillOrder == VerticalFillOrder::TOP_DOWN) {
        offset.y -= _viewSize.height / scaleY;
    } else {
        offset.y += _viewSize.height / scaleY;
    }
    offset.x += _viewSize.width / scaleX;
    std::int64_t endIdx = _cellIndexAtPoint(offset);
    if (interrupted()) return;

    if (startIdx == -1) startIdx = count - 1;
    if (endIdx == -1) endIdx = count - 1;
    const std::int64_t maxIdx = std::max<std::int64_t>(count - 1, 0);

    // Each recycling tells the delegate; the lists are read afresh after every call.
    while (!_usedCells.empty() && _usedCells.front()->getIdx() < startIdx) {
        if (!_recycleCell(_usedCells.front()) || interrupted()) return;
    }
    while (!_usedCells.empty()) {
        const std::int64_t idx = _usedCells.back()->getIdx();
        if (idx > maxIdx || idx <= endIdx) break;
        if (!_recycleCell(_usedCells.back()) || interrupted()) return;
    }
    for (std::int64_t i = startIdx; i <= endIdx; ++i) {
        if (_usedIndices.contains(i)) continue;
        updateCellAtIndex(i);
        if (interrupted()) return;
    }
}

void TableView::dropTouchedCell() {
    RefPtr<TableViewCell> cell(_touchedCell.get());
    _touchedCell.reset();
    if (cell && _tableDelegate) _tableDelegate->tableCellDidUnhighlight(this, cell.get());
}

// Every touch handler holds the table: the delegate's handlers may remove it ("tap a row, close the
// list") or reload it, and the handler returns as soon as the table is gone.

bool TableView::handleTouchBegan(Touch* touch, Event* event) {
    if (!isVisible() || !hasVisibleParents()) return false;
    CallbackGuard guard(this);
    const bool claimed = ScrollView::handleTouchBegan(touch, event);

    if (_touches.size() == 1) {
        const std::int64_t index = _cellIndexAtPoint(_container->convertTouchToNodeSpace(touch));
        if (guard.isGone()) return claimed;
        RefPtr<TableViewCell> cell(index == -1 ? nullptr : cellAtIndex(index));
        _touchedCell = cell.get();
        if (cell && _tableDelegate) _tableDelegate->tableCellDidHighlight(this, cell.get());
    } else {
        dropTouchedCell();
    }
    return claimed;
}

void TableView::handleTouchMoved(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    ScrollView::handleTouchMoved(touch, event);
    if (guard.isGone()) return;
    if (_touchedCell && isTouchMoved()) dropTouchedCell();
}

void TableView::handleTouchEnded(Touch* touch, Event* event) {
    if (!isVisible()) return;
    CallbackGuard guard(this);
    if (RefPtr<TableViewCell> cell{_touchedCell.get()}) {
        _touchedCell.reset();
        Rect box(getPosition(), _viewSize);
        if (_parent) box.origin = _parent->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && _tableDelegate) {
            _tableDelegate->tableCellDidUnhighlight(this, cell.get());
            if (guard.isGone()) return;
            if (_tableDelegate) _tableDelegate->tableCellWasTouched(this, cell.get());
            if (guard.isGone()) return;
        }
    }
    ScrollView::handleTouchEnded(touch, event);
}

void TableView::handleTouchCancelled(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    ScrollView::handleTouchCancelled(touch, event);
    dropTouchedCell();
}

}  // namespace extension
}  // namespace bolt
