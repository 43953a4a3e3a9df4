#pragma once

#include <cstdint>

#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class GridBase;
class Renderer;

// A node that draws its grid target and its children through a grid: while the grid is active,
// what they draw is captured into the grid's texture and drawn back through the grid's mesh,
// which the grid effects deform. Without a grid, or with an inactive one, they draw as usual.
// The capture starts and ends in render commands around the node's own render queue.
class NodeGrid : public Node {
public:
    static NodeGrid* create();

    ~NodeGrid() override;

    // Each retains the new object and releases the old; null clears. The target is drawn by the
    // grid: one that contains the grid (it, an ancestor, or through other links that draw) is
    // refused with a warning.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    NodeGrid() = default;

    void onGridBeginDraw();
    void onGridEndDraw();

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    // The grid whose capture the begin command started, held until the end command finishes it,
    // so that a grid replaced or deactivated in between is never ended without having begun.
    GridBase* _drawingGrid = nullptr;
    // While visit runs: a visit that reaches the grid again returns at once.
    bool _visiting = false;

    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
};

}  // namespace bolt
