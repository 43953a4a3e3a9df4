#include "bolt/text-and-drawing/grids/NodeGrid.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/text-and-drawing/grids/GridBase.h"

namespace bolt {

NodeGrid* NodeGrid::create() {
    NodeGrid* node = new (std::nothrow) NodeGrid();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

NodeGrid::~NodeGrid() {
    if (_drawingGrid) _drawingGrid->release();
    HoldLinks::replace(this, _gridTarget, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
    if (_nodeGrid) _nodeGrid->release();
}

void NodeGrid::setTarget(Node* target) {
    if (target == _gridTarget) return;
    // The grid draws its target: one that contains the grid (it, an ancestor, or through other
    // links that draw) would draw itself for ever.
    HoldLinks::take(this, _gridTarget, target, HoldLinks::Link::Contains, "NodeGrid::setTarget");
}

void NodeGrid::setGrid(GridBase* grid) {
    if (grid == _nodeGrid) return;
    if (grid) grid->retain();
    if (_nodeGrid) _nodeGrid->release();
    _nodeGrid = grid;
}

void NodeGrid::onGridBeginDraw() {
    if (!_nodeGrid || !_nodeGrid->isActive()) return;
    // A begin without its end (a frame whose end command never ran) leaves nothing captured.
    if (_drawingGrid) _drawingGrid->release();
    _drawingGrid = _nodeGrid;
    _drawingGrid->retain();
    _drawingGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
    GridBase* grid = _drawingGrid;
    if (!grid) return;
    _drawingGrid = nullptr;
    grid->afterDraw(_gridTarget);
    grid->release();
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Reached again from inside its own target or children: the grid would contain itself, which
    // the link check refuses; should such a containment ever be made, it draws once, not for ever.
    if (!_visible || !renderer || _visiting) return;
    _visiting = true;

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();

    _groupCommand.init(_globalZOrder);
    renderer->queueCommand(&_groupCommand);
    renderer->pushQueueGroup(_groupCommand.getRenderQueueId());

    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    // The commands queued below are built for the grid texture's 2D projection.
    const bool throughGrid = _nodeGrid && _nodeGrid->isActive();
    Director::Projection projection = director->getProjection();
    if (throughGrid) _nodeGrid->set2DProjection();

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->queueCommand(&_gridBeginCommand);

    if (_gridTarget) _gridTarget->visit(renderer, _modelViewTransform, flags);

    const bool drawable = passesCameraMask();
    sortAllChildren();
    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children[i];
        if (!child) continue;
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawable) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) {
        if (_children[i]) _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    if (throughGrid) director->setProjection(projection);

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->queueCommand(&_gridEndCommand);

    renderer->popQueueGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
    _visiting = false;
}

}  // namespace bolt
