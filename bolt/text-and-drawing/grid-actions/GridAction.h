#pragma once

#include <new>
#include <utility>

#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ActionInterval.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"

namespace bolt {

class GridBase;
class NodeGrid;

// An interval action that deforms the picture of a node grid. Starting it installs a new grid of
// the action's size on the node grid (or reuses the one there when it is marked for reuse); every
// update then computes the grid's current geometry from its original one. The grid outlives the
// action: its last picture stays on screen until a StopGrid or another grid action replaces it.
class GridAction : public ActionInterval {
public:
    // False for a grid size no grid can have (not whole columns and rows, at least one of each),
    // so that no effect runs over a size nothing could be made for. The mesh and tile families
    // refuse as well what their grid cannot hold.
    bool initWithDuration(float duration, const Size& gridSize);

    // Null: this class and the two family bases are abstract.
    GridAction* clone() const override { return nullptr; }
    // The action's clone played backwards (update with 1 - t).
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    // A new autoreleased grid for this action; null on this class.
    virtual GridBase* getGrid();

    const Size& getGridSize() const { return _gridSize; }

protected:
    GridAction() = default;

    // How every grid action is made: the new action (made by the caller, which may construct it)
    // initialised with the arguments and autoreleased; deleted, and null, when it could not be
    // allocated or its initialiser refuses the arguments (among them the grid size).
    template <class Action, class... Args>
    static Action* createInitialised(Action* action, Args&&... args) {
        if (action && action->initWithDuration(std::forward<Args>(args)...)) {
            action->autorelease();
            return action;
        }
        delete action;
        return nullptr;
    }

    // Columns x rows as whole numbers, which the effects loop over.
    int gridColumns() const { return static_cast<int>(_gridSize.width); }
    int gridRows() const { return static_cast<int>(_gridSize.height); }
    // The node grid's current grid when it has this action's size (compared exactly); null when
    // there is none, so that an effect never writes into a grid laid out for another size.
    GridBase* matchingTargetGrid() const;

    Size _gridSize;
    // Set at start, not retained: it reads null once the node is gone, so an update the script
    // makes after that writes nowhere.
    WeakRef<NodeGrid> _gridNodeTarget;
};

// Grid actions that bend the picture as one mesh (Grid3D).
class Grid3DAction : public GridAction {
public:
    // False, besides, for a size whose mesh a Grid3D cannot hold.
    bool initWithDuration(float duration, const Size& gridSize);
    // A new Grid3D of the action's grid size.
    Grid3D* getGrid() override;

    // On the target's current grid. Outside the mesh, or when the grid is not a Grid3D of the
    // action's size, reads give the zero vector and writes do nothing.
    Vec3 originalVertexAt(const Vec2& position) const;
    void storeVertex(const Vec2& position, const Vec3& vertex);

protected:
    Grid3DAction() = default;

    Grid3D* targetGrid3D() const;
};

// Grid actions that move separate tiles (TiledGrid3D).
class TiledGrid3DAction : public GridAction {
public:
    // False, besides, for a size whose tiles a TiledGrid3D cannot hold.
    bool initWithDuration(float duration, const Size& gridSize);
    // A new TiledGrid3D of the action's grid size.
    TiledGrid3D* getGrid() override;

    // On the target's current grid. Outside the tiles, or when the grid is not a TiledGrid3D of
    // the action's size, reads give an all-zero quad and writes do nothing.
    TileQuad originalTileAt(const Vec2& position) const;
    void storeTile(const Vec2& position, const TileQuad& quad);

protected:
    TiledGrid3DAction() = default;

    TiledGrid3D* targetTiledGrid() const;
};

// Switches the node grid's grid off, so the node draws plainly again.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    StopGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;
};

// Marks the node grid's active grid for reuse: each of the next `times` grid actions started on
// the node keeps deforming the picture where the previous one left it.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);

    bool initWithTimes(int times);

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() = default;

    NodeGrid* _gridNodeTarget = nullptr;
    int _times = 0;
};

}  // namespace bolt
