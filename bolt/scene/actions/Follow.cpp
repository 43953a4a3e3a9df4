/*
 * Moves the target opposite to the followed node, so that the node appears at the middle of the
 * screen. The screen size and the limits for the target's position are worked out once at
 * creation; step then places the target from the node's current position, whatever the time
 * passed. The followed node is retained until the action is destroyed, not just until it stops.
 */
#include "bolt/scene/actions/Follow.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace follow_detail {

// The bounds are swapped first when they come in the wrong order.
float clampBetween(float value, float lower, float upper) {
    if (lower > upper) {
        float swap = lower;
        lower = upper;
        upper = swap;
    }
    return value < lower ? lower : (value < upper ? value : upper);
}

}  // namespace follow_detail

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    if (!followedNode) {
        printLog("Follow: the followed node is null");
        return nullptr;
    }
    auto* follow = new (std::nothrow) Follow();
    if (!follow) return nullptr;
    follow->initWithTarget(followedNode, rect);
    follow->autorelease();
    return follow;
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    // isDone asks this node whether it still runs, so it must outlive its removal from the scene.
    followedNode->retain();
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equalsWithin(Rect::ZERO);
    _boundaryFullyCovered = false;

    Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    // The limits are positions of the target, hence the negated signs. A world 1000 wide at origin
    // 0 on a screen 400 wide gives -600..0: a node at x 900 asks for 200 - 900 = -700 and gets
    // -600.
    if (_boundarySet) {
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // The screen is larger than the world: stay centred on that axis.
        if (_rightBoundary < _leftBoundary) {
            // A world 300 wide on that screen gives left 100 and right 0, so both become 50,
            // leaving equal margins.
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2.0f;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2.0f;
        }
        // With no room to move on either axis, step returns without placing the target.
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) _boundaryFullyCovered = true;
    }
    return true;
}

Follow::~Follow() {
    if (_followedNode) _followedNode->release();
}

void Follow::step(float dt) {
    if (!_target) return;
    if (_boundarySet) {
        if (_boundaryFullyCovered) return;
        Vec2 place = _halfScreenSize - _followedNode->getPosition();
        _target->setPosition(follow_detail::clampBetween(place.x, _leftBoundary, _rightBoundary),
                             follow_detail::clampBetween(place.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
    }
}

bool Follow::isDone() const {
    return !_followedNode->isRunning();
}

void Follow::stop() {
    Action::stop();
}

// Limits are computed anew from the rectangle and the present window size; a later setBoundarySet
// is not carried over.
Follow* Follow::clone() const {
    return Follow::create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const {
    return clone();
}

}  // namespace bolt
