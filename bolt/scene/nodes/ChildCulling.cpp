#include "bolt/scene/nodes/ChildCulling.h"

#include <algorithm>

#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace child_culling_detail {

void ChildCulling::gatherBoxes(Node* owner, const std::vector<Node*>& children) {
    const std::size_t count = children.size();
    _boxes.resize(count);
    _order = Order::NONE;
    _boxesHold = true;
    owner->clearChildMoved();
    bool leftToRight = count > 1;
    bool topToBottom = count > 1;
    for (std::size_t i = 0; i < count; ++i) {
        // A child without a box of its own is tested on its own at every visit.
        if (!children[i] || !children[i]->getCullingBox(&_boxes[i])) return;
        if (i == 0) continue;
        const Rect& previous = _boxes[i - 1];
        const Rect& box = _boxes[i];
        leftToRight =
            leftToRight && box.getMinX() >= previous.getMinX() && box.getMaxX() >= previous.getMaxX();
        topToBottom =
            topToBottom && box.getMinY() <= previous.getMinY() && box.getMaxY() <= previous.getMaxY();
    }
    if (topToBottom) {
        _order = Order::TOP_TO_BOTTOM;
    } else if (leftToRight) {
        _order = Order::LEFT_TO_RIGHT;
    }
}

void ChildCulling::findShownRange(Node* owner, const std::vector<Node*>& children, std::size_t* first,
                                  std::size_t* end) {
    const std::size_t count = children.size();
    const bool gathered = !_boxesHold || _boxes.size() != count || owner->childMovedSinceCleared();
    if (gathered) gatherBoxes(owner, children);

    *first = 0;
    *end = count;
    // Both edges of the boxes run the same way: the boxes that reach past the area's near edge
    // form a prefix, those that start before its far edge a suffix.
    const auto from = _boxes.begin();
    const auto to = _boxes.begin() + static_cast<std::ptrdiff_t>(count);
    if (_order == Order::TOP_TO_BOTTOM) {
        const float top = _area.getMaxY();
        const float bottom = _area.getMinY();
        *first = std::partition_point(from, to, [top](const Rect& b) { return b.getMinY() > top; }) - from;
        *end =
            std::partition_point(from, to, [bottom](const Rect& b) { return b.getMaxY() >= bottom; }) - from;
    } else if (_order == Order::LEFT_TO_RIGHT) {
        const float left = _area.getMinX();
        const float right = _area.getMaxX();
        *first = std::partition_point(from, to, [left](const Rect& b) { return b.getMaxX() < left; }) - from;
        *end = std::partition_point(from, to, [right](const Rect& b) { return b.getMinX() <= right; }) - from;
    }
    if (*end < *first) *end = *first;

    // A child visited last time and skipped now misses this visit's transform change. After the
    // boxes were gathered anew it is not known which were visited: every child outside is marked.
    const std::size_t markFirst = gathered ? 0 : std::min(_shownFirst, count);
    const std::size_t markEnd = gathered ? count : std::min(_shownEnd, count);
    for (std::size_t i = markFirst; i < markEnd; ++i) {
        if ((i < *first || i >= *end) && children[i]) children[i]->markVisitSkipped();
    }
    _shownFirst = *first;
    _shownEnd = *end;
}

}  // namespace child_culling_detail
}  // namespace bolt
