#pragma once

// What a container that draws only the children inside an area keeps between its visits: the area,
// and the children's boxes when they stand in order along one axis (a list's rows), so that the
// children in view are found by a binary search instead of a test of every child.

#include <cstddef>
#include <vector>

#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class Node;

namespace child_culling_detail {

class ChildCulling {
public:
    void setArea(const Rect& area) { _area = area; }
    const Rect& area() const { return _area; }

    // The range of `children` (sorted, as visit walks them) that may touch the area; every child
    // outside it lies outside the area. `owner` is the container, whose moved-child mark says
    // whether the kept boxes still hold. Children that leave the range are marked so that their
    // next visit recomputes their transforms.
    void findShownRange(Node* owner, const std::vector<Node*>& children, std::size_t* first,
                        std::size_t* end);

private:
    enum class Order { NONE, LEFT_TO_RIGHT, TOP_TO_BOTTOM };

    void gatherBoxes(Node* owner, const std::vector<Node*>& children);

    Rect _area;
    std::vector<Rect> _boxes;
    Order _order = Order::NONE;
    bool _boxesHold = false;
    // The range found at the previous visit.
    std::size_t _shownFirst = 0;
    std::size_t _shownEnd = 0;
};

}  // namespace child_culling_detail
}  // namespace bolt
