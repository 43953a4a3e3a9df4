/*
 * Starts grid effects on a node grid and gives their updates guarded access to its geometry. A
 * start either installs a new active grid or keeps the one marked for reuse, and remembers the
 * node. Updates then read and write through matchingTargetGrid, which yields null when the node is
 * gone or its grid has another size; the mesh and tile families add a type check on top. StopGrid
 * and ReuseGrid are instant actions that change what a later start finds: whether the grid is
 * active and how often it is to be reused.
 */
#include "bolt/text-and-drawing/grid-actions/GridAction.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"

namespace bolt {

namespace {

// Exact float comparison is enough because usable grid sizes are whole column and row counts; a
// NaN on either side compares unequal.
bool sameSizeExactly(const Size& a, const Size& b) {
    return a.width == b.width && a.height == b.height;
}

// Logs the refusal; false, the initialiser's answer.
bool refuseGridSize(const Size& gridSize) {
    BOLT_LOG_WARN("GridAction: no grid can be %g x %g; the action is not made", gridSize.width,
                  gridSize.height);
    return false;
}

}  // namespace

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (!GridBase::isUsableGridSize(gridSize)) return refuseGridSize(gridSize);
    if (!ActionInterval::initWithDuration(duration)) return false;
    // Stored last, so a refused call leaves the size as it was.
    _gridSize = gridSize;
    return true;
}

ActionInterval* GridAction::reverse() const {
    GridAction* copy = clone();
    // clone gives null on the abstract classes and when the copy cannot be made; there is then
    // nothing to wrap.
    if (!copy) return nullptr;
    return ReverseTime::create(copy);
}

GridBase* GridAction::getGrid() {
    return nullptr;
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* gridNode = dynamic_cast<NodeGrid*>(target);
    // Set before the null check, so a start on another kind of node drops an earlier target and
    // later updates write nowhere.
    _gridNodeTarget = gridNode;
    if (!gridNode) {
        BOLT_LOG_WARN("GridAction: the target is not a NodeGrid; the effect has nothing to deform");
        return;
    }

    GridBase* targetGrid = gridNode->getGrid();
    if (targetGrid && targetGrid->getReuseGrid() > 0) {
        // The grid is kept for this action: it goes on from the picture the previous one left.
        if (targetGrid->isActive() && sameSizeExactly(targetGrid->getGridSize(), _gridSize)) {
            targetGrid->reuse();
        } else if (!targetGrid->isActive()) {
            BOLT_LOG_WARN("GridAction: the grid marked for reuse is inactive; it is left as it is");
        } else {
            BOLT_LOG_WARN(
                "GridAction: the grid marked for reuse is %g x %g, not %g x %g; it is left as it is",
                targetGrid->getGridSize().width, targetGrid->getGridSize().height, _gridSize.width,
                _gridSize.height);
        }
        // No reuse path installs a new grid, not even one that only warned. When the sizes differ,
        // matchingTargetGrid gives null and the updates change nothing.
        return;
    }

    // The new grid is only made when it will be installed: each one holds a window-sized texture.
    GridBase* newGrid = getGrid();
    // The old grid is switched off while the node still holds it; setGrid below then replaces it.
    if (targetGrid && targetGrid->isActive()) targetGrid->setActive(false);
    gridNode->setGrid(newGrid);
    if (newGrid) {
        newGrid->setActive(true);
    } else {
        BOLT_LOG_ERROR("GridAction: no %g x %g grid could be made; the node draws without one",
                       _gridSize.width, _gridSize.height);
    }
}

GridBase* GridAction::matchingTargetGrid() const {
    NodeGrid* gridNode = _gridNodeTarget.get();
    if (!gridNode) return nullptr;
    // Looked up on each call instead of being kept, since another action may have replaced the
    // grid after this one started.
    GridBase* grid = gridNode->getGrid();
    if (!grid || !sameSizeExactly(grid->getGridSize(), _gridSize)) return nullptr;
    return grid;
}

// Grid3DAction

bool Grid3DAction::initWithDuration(float duration, const Size& gridSize) {
    // The mesh limit comes on top of the general size rule, which the base initialiser still
    // applies.
    if (!Grid3D::canHoldGridSize(gridSize)) return refuseGridSize(gridSize);
    return GridAction::initWithDuration(duration, gridSize);
}

Grid3D* Grid3DAction::getGrid() {
    return Grid3D::create(_gridSize);
}

Grid3D* Grid3DAction::targetGrid3D() const {
    // Casting null gives null, so this one result covers a missing node, a missing grid, a
    // different size and a grid of another type.
    return dynamic_cast<Grid3D*>(matchingTargetGrid());
}

Vec3 Grid3DAction::originalVertexAt(const Vec2& position) const {
    Grid3D* grid = targetGrid3D();
    return grid ? grid->originalVertexAt(position) : Vec3();
}

void Grid3DAction::storeVertex(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = targetGrid3D()) grid->storeVertex(position, vertex);
}

// TiledGrid3DAction

bool TiledGrid3DAction::initWithDuration(float duration, const Size& gridSize) {
    if (!TiledGrid3D::canHoldGridSize(gridSize)) return refuseGridSize(gridSize);
    return GridAction::initWithDuration(duration, gridSize);
}

TiledGrid3D* TiledGrid3DAction::getGrid() {
    return TiledGrid3D::create(_gridSize);
}

TiledGrid3D* TiledGrid3DAction::targetTiledGrid() const {
    return dynamic_cast<TiledGrid3D*>(matchingTargetGrid());
}

TileQuad TiledGrid3DAction::originalTileAt(const Vec2& position) const {
    TiledGrid3D* grid = targetTiledGrid();
    return grid ? grid->originalTileAt(position) : TileQuad{};
}

void TiledGrid3DAction::storeTile(const Vec2& position, const TileQuad& quad) {
    if (TiledGrid3D* grid = targetTiledGrid()) grid->storeTile(position, quad);
}

// StopGrid

StopGrid* StopGrid::create() {
    auto* action = new (std::nothrow) StopGrid();
    if (action) action->autorelease();
    return action;
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget) {
        BOLT_LOG_WARN("StopGrid: the target is not a NodeGrid");
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    // The grid is only switched off; the node goes on holding it.
    if (grid && grid->isActive()) grid->setActive(false);
}

StopGrid* StopGrid::clone() const {
    return StopGrid::create();
}

StopGrid* StopGrid::reverse() const {
    return clone();
}

// ReuseGrid

ReuseGrid* ReuseGrid::create(int times) {
    auto* action = new (std::nothrow) ReuseGrid();
    if (!action) return nullptr;
    if (!action->initWithTimes(times)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool ReuseGrid::initWithTimes(int times) {
    // Any count is accepted; a negative one lowers the grid's counter at start.
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget) {
        BOLT_LOG_WARN("ReuseGrid: the target is not a NodeGrid");
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    // Without an active grid there is no picture to go on from, so no counter is changed.
    if (!grid || !grid->isActive()) return;
    // Saturated, so that a huge count cannot wrap around to "no reuse".
    const int64_t count = static_cast<int64_t>(grid->getReuseGrid()) + _times;
    // Counts add up: 1 left plus 2 more gives 3. At 2147483647 plus 1, the 64-bit sum 2147483648
    // is brought back to 2147483647.
    grid->setReuseGrid(static_cast<int>(std::min<int64_t>(std::max<int64_t>(count, INT32_MIN), INT32_MAX)));
}

ReuseGrid* ReuseGrid::clone() const {
    return ReuseGrid::create(_times);
}

ReuseGrid* ReuseGrid::reverse() const {
    return clone();
}

}  // namespace bolt
