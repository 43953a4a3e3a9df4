/*
 * Data runs two ways here between a node and the numbers that describe its placement. The setters
 * write to the owner at once, then recompute margins or parent fractions from where it ended up,
 * so a later refresh starts from that state. refreshLayout() goes the other way: it reads edges,
 * flags, margins and fractions, works out position and size for the parent's present size, and
 * passes the owner to Helper::doLayout(). Both ways need an owner with a parent; without one a
 * setter can at most store the value or forward it, and a refresh does nothing.
 */
#include "bolt/ui/layouts/LayoutComponent.h"

#include <algorithm>
#include <new>

#include "bolt/scene/nodes/Node.h"
#include "bolt/ui/layouts/Helper.h"

namespace bolt {
namespace ui {

LayoutComponent::LayoutComponent() {
    setName(COMPONENT_NAME);
}

LayoutComponent::~LayoutComponent() = default;

LayoutComponent* LayoutComponent::create() {
    // The non-throwing new yields null when memory runs out, so a failed allocation and a failed
    // init() both reach the caller as null.
    LayoutComponent* component = new (std::nothrow) LayoutComponent();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    // Reached with null, where delete does nothing, or with an object whose init() failed before
    // autorelease() was called, so it must be destroyed here.
    delete component;
    return nullptr;
}

// The lookup by name comes before creation, so binding a node twice gives the same object. The
// result is null for a null node, for a node whose entry under the name has another type, and when
// creating or attaching fails.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node) return nullptr;
    if (Component* existing = node->getComponent(COMPONENT_NAME)) {
        // Only this class attaches under that name; anything else there is not ours to drive.
        return dynamic_cast<LayoutComponent*>(existing);
    }
    LayoutComponent* component = create();
    if (!component) return nullptr;
    if (!node->addComponent(component)) return nullptr;
    return component;
}

bool LayoutComponent::init() {
    return Component::init();
}

// A non-null result also proves that _owner is set, which is why callers dereference _owner after
// checking nothing but the parent.
Node* LayoutComponent::getOwnerParent() const {
    return _owner ? _owner->getParent() : nullptr;
}

// ---- exclusive flags ----

void LayoutComponent::setUsingPercentContentSize(bool enable) {
    // Going through the two setters also drops both stretch flags when enabling; disabling leaves
    // the stretch flags as they are.
    setPercentWidthEnabled(enable);
    setPercentHeightEnabled(enable);
}

// Switching percent off does not switch stretch on. With both off, a refresh keeps the owner's
// width, except that the centre edge and the others still place it.
void LayoutComponent::setPercentWidthEnabled(bool enable) {
    _usingPercentWidth = enable;
    if (enable) _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enable) {
    _usingPercentHeight = enable;
    if (enable) _usingStretchHeight = false;
}

void LayoutComponent::setStretchWidthEnabled(bool enable) {
    _usingStretchWidth = enable;
    if (enable) _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enable) {
    _usingStretchHeight = enable;
    if (enable) _usingPercentHeight = false;
}

// The exclusion works from both ends: this clears the edge, and setHorizontalEdge() clears this
// flag when it gets a real edge. Disabling leaves the edge alone.
void LayoutComponent::setPositionPercentXEnabled(bool enable) {
    _usingPositionPercentX = enable;
    if (enable) _horizontalEdge = HorizontalDock::DOCK_NONE;
}

void LayoutComponent::setPositionPercentYEnabled(bool enable) {
    _usingPositionPercentY = enable;
    if (enable) _verticalEdge = VerticalDock::DOCK_NONE;
}

// ---- margins from the current placement ----

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = getOwnerParent();
    if (!parent) return;
    const Vec2 position = _owner->getPosition();
    const Vec2 anchor = _owner->getAnchorPoint();
    const Size size = _owner->getContentSize();
    // The anchor splits the width around the position. With a parent 200 wide and an owner 50 wide
    // at x 100 with anchor 0.5, the left margin is 100 - 25 = 75 and the right is 200 - (100 + 25)
    // = 75. Margins turn negative when the owner sticks out of the parent.
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = parent->getContentSize().width - (position.x + (1.0f - anchor.x) * size.width);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = getOwnerParent();
    if (!parent) return;
    const Vec2 position = _owner->getPosition();
    const Vec2 anchor = _owner->getAnchorPoint();
    const Size size = _owner->getContentSize();
    // The bottom margin is measured from y = 0 and the top margin from the parent's height, so y
    // grows upwards.
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = parent->getContentSize().height - (position.y + (1.0f - anchor.y) * size.height);
}

// ---- values that act on the owner ----

void LayoutComponent::setPercentWidth(float percent) {
    // The value is a fraction, not a number out of 100: 0.5 in a parent 200 wide gives 100. It is
    // stored before the parent check, so a component without a parent can still use it at a later
    // refresh, and it resizes the owner whether or not percent width is enabled.
    _percentWidth = percent;
    Node* parent = getOwnerParent();
    if (!parent) return;
    Size size = _owner->getContentSize();
    size.width = parent->getContentSize().width * percent;
    _owner->setContentSize(size);
    // The new width has moved the owner's edges, so margins kept from before would put it
    // elsewhere at the next docked refresh.
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    Node* parent = getOwnerParent();
    if (!parent) return;
    Size size = _owner->getContentSize();
    size.height = parent->getContentSize().height * percent;
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPositionPercentX(float percent) {
    // Kept even without a parent. With one, the owner moves at once, whatever
    // _usingPositionPercentX says; that flag matters at refresh.
    _positionPercentX = percent;
    Node* parent = getOwnerParent();
    if (!parent) return;
    _owner->setPositionX(parent->getContentSize().width * percent);
    refreshHorizontalMargin();
}

void LayoutComponent::setPositionPercentY(float percent) {
    _positionPercentY = percent;
    Node* parent = getOwnerParent();
    if (!parent) return;
    _owner->setPositionY(parent->getContentSize().height * percent);
    refreshVerticalMargin();
}

// Choosing an edge does not snap the owner to it. The present position is recorded as a fraction
// and as margins, and refreshLayout() keeps those distances when the parent changes size.
void LayoutComponent::setHorizontalEdge(HorizontalDock edge) {
    _horizontalEdge = edge;
    if (edge != HorizontalDock::DOCK_NONE) _usingPositionPercentX = false;
    Node* parent = getOwnerParent();
    if (!parent) return;
    const float parentWidth = parent->getContentSize().width;
    Vec2 position = _owner->getPosition();
    // Guards the division. In a parent of zero width a percent position can only come out as 0, so
    // the owner is moved there if that mode is still on, which after the line above requires
    // DOCK_NONE.
    if (parentWidth != 0.0f) {
        _positionPercentX = position.x / parentWidth;
    } else {
        _positionPercentX = 0.0f;
        if (_usingPositionPercentX) {
            position.x = 0.0f;
            _owner->setPosition(position);
        }
    }
    refreshHorizontalMargin();
}

// Same steps as setHorizontalEdge(), taken along the height.
void LayoutComponent::setVerticalEdge(VerticalDock edge) {
    _verticalEdge = edge;
    if (edge != VerticalDock::DOCK_NONE) _usingPositionPercentY = false;
    Node* parent = getOwnerParent();
    if (!parent) return;
    const float parentHeight = parent->getContentSize().height;
    Vec2 position = _owner->getPosition();
    if (parentHeight != 0.0f) {
        _positionPercentY = position.y / parentHeight;
    } else {
        _positionPercentY = 0.0f;
        if (_usingPositionPercentY) {
            position.y = 0.0f;
            _owner->setPosition(position);
        }
    }
    refreshVerticalMargin();
}

// Without a parent the position is just forwarded and no fraction or margin changes. With one, x =
// 50 in a parent 200 wide stores 0.25, even when percent positioning is off, because a centred
// owner is placed from that fraction.
void LayoutComponent::setPosition(const Vec2& position) {
    if (!_owner) return;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setPosition(position);
        return;
    }
    Vec2 placed = position;
    const Size parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f) {
        _positionPercentX = position.x / parentSize.width;
    } else {
        _positionPercentX = 0.0f;
        if (_usingPositionPercentX) placed.x = 0.0f;
    }
    if (parentSize.height != 0.0f) {
        _positionPercentY = position.y / parentSize.height;
    } else {
        _positionPercentY = 0.0f;
        if (_usingPositionPercentY) placed.y = 0.0f;
    }
    // The margins are read back from the owner, so it must be moved before they are refreshed.
    _owner->setPosition(placed);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

Vec2 LayoutComponent::getPosition() const {
    return _owner ? _owner->getPosition() : Vec2::ZERO;
}

void LayoutComponent::setAnchorPosition(const Vec2& anchor) {
    if (!_owner) return;
    const Rect before = _owner->getBoundingBox();
    _owner->setAnchorPoint(anchor);
    const Rect after = _owner->getBoundingBox();
    // A new anchor shifts the box around an unchanged position, and the shift is added back. If
    // the box's left side goes from 200 to 150, x grows by 50. Using setPosition() brings the
    // fractions and margins up to date as well.
    setPosition(_owner->getPosition() + (before.origin - after.origin));
}

Vec2 LayoutComponent::getAnchorPosition() const {
    return _owner ? _owner->getAnchorPoint() : Vec2::ZERO;
}

void LayoutComponent::setSize(const Size& size) {
    if (!_owner) return;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    Size sized = size;
    const Size parentSize = parent->getContentSize();
    // Each axis is tested by itself, so a parent with zero width can still give a usable height
    // fraction. A size of 50 in 200 stores 0.25.
    if (parentSize.width != 0.0f) {
        _percentWidth = size.width / parentSize.width;
    } else {
        _percentWidth = 0.0f;
        if (_usingPercentWidth) sized.width = 0.0f;
    }
    if (parentSize.height != 0.0f) {
        _percentHeight = size.height / parentSize.height;
    } else {
        _percentHeight = 0.0f;
        if (_usingPercentHeight) sized.height = 0.0f;
    }
    _owner->setContentSize(sized);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

Size LayoutComponent::getSize() const {
    return _owner ? _owner->getContentSize() : Size::ZERO;
}

void LayoutComponent::setSizeWidth(float width) {
    if (!_owner) return;
    // Starts from the current size so that the height survives the write.
    Size size = _owner->getContentSize();
    size.width = width;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    const float parentWidth = parent->getContentSize().width;
    if (parentWidth != 0.0f) {
        _percentWidth = width / parentWidth;
    } else {
        _percentWidth = 0.0f;
        if (_usingPercentWidth) size.width = 0.0f;
    }
    _owner->setContentSize(size);
    refreshHorizontalMargin();
}

float LayoutComponent::getSizeWidth() const {
    return _owner ? _owner->getContentSize().width : 0.0f;
}

void LayoutComponent::setSizeHeight(float height) {
    if (!_owner) return;
    Size size = _owner->getContentSize();
    size.height = height;
    Node* parent = getOwnerParent();
    if (!parent) {
        _owner->setContentSize(size);
        return;
    }
    const float parentHeight = parent->getContentSize().height;
    if (parentHeight != 0.0f) {
        _percentHeight = height / parentHeight;
    } else {
        _percentHeight = 0.0f;
        if (_usingPercentHeight) size.height = 0.0f;
    }
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

float LayoutComponent::getSizeHeight() const {
    return _owner ? _owner->getContentSize().height : 0.0f;
}

// ---- refresh ----

void LayoutComponent::refreshLayout() {
    // An inactive component returns before Helper::doLayout(), so the pass does not go down to the
    // children from here either.
    if (!_isActive) return;
    Node* parent = getOwnerParent();
    if (!parent) return;

    const Size parentSize = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    // Size and position are changed as local copies and written once at the end; whatever no case
    // touches goes back unchanged.
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    switch (_horizontalEdge) {
        case HorizontalDock::DOCK_NONE:
            // Stretching without an edge uses the width fraction and the left margin, not the
            // right one: parent 400, fraction 0.5, left margin 10 and anchor 0.5 give width 200
            // and x = 10 + 100 = 110. Percent-only mode takes the other branch, where percent
            // position and size still apply.
            if (_usingStretchWidth && !_isPercentOnly) {
                size.width = parentSize.width * _percentWidth;
                position.x = _leftMargin + anchor.x * size.width;
            } else {
                if (_usingPositionPercentX) position.x = parentSize.width * _positionPercentX;
                if (_usingPercentWidth) size.width = parentSize.width * _percentWidth;
            }
            break;
        case HorizontalDock::DOCK_LEFT:
            if (_isPercentOnly) break;
            // The width has to be settled first, since the anchor offset in the position depends
            // on it.
            if (_usingPercentWidth || _usingStretchWidth) size.width = parentSize.width * _percentWidth;
            position.x = _leftMargin + anchor.x * size.width;
            break;
        case HorizontalDock::DOCK_RIGHT:
            if (_isPercentOnly) break;
            if (_usingPercentWidth || _usingStretchWidth) size.width = parentSize.width * _percentWidth;
            // Measured back from the parent's right side: parent 400, margin 20, width 100 and
            // anchor 0.5 give x = 400 - (20 + 50) = 330.
            position.x = parentSize.width - (_rightMargin + (1.0f - anchor.x) * size.width);
            break;
        case HorizontalDock::DOCK_CENTER:
            if (_isPercentOnly) break;
            if (_usingStretchWidth) {
                // Both margins hold here. Parent 400 with margins 30 and 50 leaves 320; a parent
                // of 60 would leave -20, which is clamped to 0.
                size.width = std::max(parentSize.width - _leftMargin - _rightMargin, 0.0f);
                position.x = _leftMargin + anchor.x * size.width;
            } else {
                if (_usingPercentWidth) size.width = parentSize.width * _percentWidth;
                // Uses the recorded fraction without looking at _usingPositionPercentX, which
                // setHorizontalEdge() has cleared for a docked owner.
                position.x = parentSize.width * _positionPercentX;
            }
            break;
        default:
            break;
    }

    // The vertical pass mirrors the horizontal one, with the bottom margin in the role of the left
    // and the top margin in that of the right.
    switch (_verticalEdge) {
        case VerticalDock::DOCK_NONE:
            if (_usingStretchHeight && !_isPercentOnly) {
                size.height = parentSize.height * _percentHeight;
                position.y = _bottomMargin + anchor.y * size.height;
            } else {
                if (_usingPositionPercentY) position.y = parentSize.height * _positionPercentY;
                if (_usingPercentHeight) size.height = parentSize.height * _percentHeight;
            }
            break;
        case VerticalDock::DOCK_BOTTOM:
            if (_isPercentOnly) break;
            if (_usingPercentHeight || _usingStretchHeight) size.height = parentSize.height * _percentHeight;
            position.y = _bottomMargin + anchor.y * size.height;
            break;
        case VerticalDock::DOCK_TOP:
            if (_isPercentOnly) break;
            if (_usingPercentHeight || _usingStretchHeight) size.height = parentSize.height * _percentHeight;
            // With parent 300, top margin 10, height 40 and anchor 0, y = 300 - (10 + 40) = 250.
            position.y = parentSize.height - (_topMargin + (1.0f - anchor.y) * size.height);
            break;
        case VerticalDock::DOCK_CENTER:
            if (_isPercentOnly) break;
            if (_usingStretchHeight) {
                size.height = std::max(parentSize.height - _topMargin - _bottomMargin, 0.0f);
                position.y = _bottomMargin + anchor.y * size.height;
            } else {
                if (_usingPercentHeight) size.height = parentSize.height * _percentHeight;
                position.y = parentSize.height * _positionPercentY;
            }
            break;
        default:
            break;
    }

    // Written straight to the owner, not through setPosition() and setSize(), because those would
    // overwrite the margins and fractions this pass was computed from.
    _owner->setPosition(position);
    _owner->setContentSize(size);
    // Comes last because the children are laid out against the size just set.
    Helper::doLayout(_owner.get());
}

}  // namespace ui
}  // namespace bolt
