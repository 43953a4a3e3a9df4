// How the scroll view moves its inner container: the clamped move that drags and automatic steps go
// through, automatic scrolling (decelerating, or at constant speed towards a destination), inertia
// after a flick, the bounce-back into the rest range, immediate jumps, and the public scroll and
// jump operations that compute the destinations.

#include <algorithm>
#include <cmath>

#include "bolt/ui/scroll/ScrollView.h"

namespace bolt {
namespace ui {
namespace {

constexpr float kAutoScrollAcceleration = -1000.0f;  // inertia's deceleration, points/s^2
// At this cap and a deceleration of 1000, the longest coast lasts 1 second and covers 500 points.
constexpr float kInertiaMaxSpeed = 1000.0f;          // points/s
constexpr float kInertiaMinPressTime = 0.016f;       // a shorter drag does not coast
constexpr float kBounceBackDuration = 0.2f;          // seconds for any bounce distance
constexpr float kPercentDivisor = 100.0f;

// These are the directions in which the container travels, not the viewpoint: raising the
// container brings content further down into view.
const Vec2 kScrollUp(0.0f, 1.0f);
const Vec2 kScrollDown(0.0f, -1.0f);
const Vec2 kScrollLeft(-1.0f, 0.0f);
const Vec2 kScrollRight(1.0f, 0.0f);

// A zero-length vector comes back as zero instead of being divided by its length, which would give
// NaN positions later. (3, 4) becomes (0.6, 0.8). stepAutoScroll and the bounce-back rely on the
// zero case to recognise that there is no way to go.
Vec2 scrollUnitOrZero(const Vec2& v) {
    const float length = v.length();
    return length > 0.0f ? Vec2(v.x / length, v.y / length) : Vec2::ZERO;
}

}  // namespace

// ---- the move primitives ----

void ScrollView::moveInnerBy(float dx, float dy) {
    if (!_innerContainer) return;
    // No limit is applied here, so callers must cut dx and dy first, as scrollInnerBy and
    // bounceInnerBy do.
    _moveChildPoint = _innerContainer->getPosition() + Vec2(dx, dy);
    _innerContainer->setPosition(_moveChildPoint);
}

// False has two meanings: an edge was clamped, or a listener took the view away. A caller that
// goes on using members after a false result must tell them apart with its own guard, as
// stepAutoScroll does.
bool ScrollView::scrollInnerBy(float dx, float dy) {
    // Every event below may take the view away: the move then ends there, reported as clamped.
    CallbackGuard guard(this);
    // MOVING goes out before the position changes, and also when the direction is NONE, so a
    // listener reading the container's position here still sees the old one.
    if (!dispatchScrollEvent(EventType::MOVING)) return false;
    if (!_innerContainer) return true;
    // With bounce on, the container may go past its rest edges as far as the bounce limits;
    // startBounceBack is what later brings it back.
    const float limitLeft = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float limitRight = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float limitBottom = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float limitTop = _bounceEnabled ? _bounceTopBoundary : _topBoundary;

    // One flag covers both axes: in a BOTH view a clamp on x yields false even though y moves its
    // full distance.
    bool free = true;
    // Each test reads the container's boundaries as they are before this move; false when the
    // event it sent took the view away.
    const auto testLeft = [&] {
        const float left = _innerContainer->getLeftBoundary();
        // Landing exactly on the limit counts as reached. With left -10, limit 0 and dx 25, dx is
        // cut to 10; with left already at 12, dx becomes -12 and pulls the container back to the
        // limit. The lambda captures by reference, so the cut changes the offset used for the
        // move.
        if (!(left + dx >= limitLeft)) return true;
        dx = limitLeft - left;
        free = false;
        return dispatchScrollEvent(EventType::LEFT_REACHED);
    };
    const auto testRight = [&] {
        const float right = _innerContainer->getRightBoundary();
        if (!(right + dx <= limitRight)) return true;
        dx = limitRight - right;
        free = false;
        return dispatchScrollEvent(EventType::RIGHT_REACHED);
    };
    const auto testBottom = [&] {
        const float bottom = _innerContainer->getBottomBoundary();
        if (!(bottom + dy >= limitBottom)) return true;
        dy = limitBottom - bottom;
        free = false;
        return dispatchScrollEvent(EventType::BOTTOM_REACHED);
    };
    const auto testTop = [&] {
        const float top = _innerContainer->getTopBoundary();
        if (!(top + dy <= limitTop)) return true;
        dy = limitTop - top;
        free = false;
        return dispatchScrollEvent(EventType::TOP_REACHED);
    };

    switch (_direction) {
        case ScrollAxis::NONE:
            return true;
        case ScrollAxis::VERTICAL: {
            // Both ends are tested against the offset given, so content that fits neither limit
            // takes the top's clamp.
            const float given = dy;
            // The event precedes the move, so giving up here leaves the container where it was.
            if (!testBottom()) return false;
            const float top = _innerContainer->getTopBoundary();
            // When both ends clamp, this assignment replaces the one made by testBottom, so the
            // top edge ends up aligned with its limit.
            if (top + given <= limitTop) {
                dy = limitTop - top;
                free = false;
                if (!dispatchScrollEvent(EventType::TOP_REACHED)) return false;
            }
            moveInnerBy(0.0f, dy);
            break;
        }
        case ScrollAxis::HORIZONTAL: {
            // testRight may overwrite dx, so the original offset is kept for the left test; when
            // both ends clamp, the left one wins.
            const float given = dx;
            if (!testRight()) return false;
            const float left = _innerContainer->getLeftBoundary();
            if (left + given >= limitLeft) {
                dx = limitLeft - left;
                free = false;
                if (!dispatchScrollEvent(EventType::LEFT_REACHED)) return false;
            }
            moveInnerBy(dx, 0.0f);
            break;
        }
        case ScrollAxis::BOTH:
            // The sign checks keep a resting axis out of it: a purely vertical drag at the left
            // limit neither sends LEFT_REACHED nor reports a clamp. The next test sees the cut
            // value, so a left clamp that turned dx negative is then checked against the right
            // limit as well.
            if (dx > 0.0f && !testLeft()) return false;
            if (dx < 0.0f && !testRight()) return false;
            if (dy > 0.0f && !testBottom()) return false;
            if (dy < 0.0f && !testTop()) return false;
            moveInnerBy(dx, dy);
            break;
    }
    return free;
}

// ---- automatic scrolling ----

void ScrollView::startAutoScroll(const Vec2& destination, float time, bool attenuated) {
    if (!_innerContainer) return;
    // Written as a negation so that a NaN time also takes the jump; a zero time would otherwise be
    // a divisor below.
    if (!(time > 0.0f)) {
        // No time to animate over: arrive at once.
        jumpToOffset(destination);
        return;
    }
    _needCheckAutoScrollDestination = false;
    _autoScrollDestination = destination;
    const Vec2 distanceVector = destination - _innerContainer->getPosition();
    // Already being at the destination gives a zero direction and zero speed, and stepAutoScroll
    // then stops on its first step.
    _autoScrollDir = scrollUnitOrZero(distanceVector);
    const float distance = distanceVector.length();
    if (attenuated) {
        // These values make the speed fall to zero exactly at the given time, with the whole
        // distance covered. For 100 points in 2 seconds the speed starts at 100 and drops by 50
        // each second: 100 * 2 - 50 * 2 * 2 / 2 = 100.
        _autoScrollOriginalSpeed = 2.0f * distance / time;
        _autoScrollAcceleration = -(2.0f * distance) / (time * time);
    } else {
        // The same 100 points in 2 seconds run at a steady 50 points per second, and the end comes
        // from clampToDestination instead of from the speed running out.
        _needCheckAutoScrollDestination = true;
        _autoScrollOriginalSpeed = distance / time;
        _autoScrollAcceleration = kAutoScrollAcceleration;
    }
    _autoScrollAddUpTime = 0.0f;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScroll = true;
}

// Only the motion is cleared. Direction and destination keep their last values and the container
// stays where it is, so a caller that may have left it out of range follows up with
// startBounceBack.
void ScrollView::stopAutoScroll() {
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollOriginalSpeed = 0.0f;
}

// Advances the scroll by one frame. A decelerating scroll, including a coast, ends when its speed
// runs out; a constant one ends at its destination; both also end when scrollInnerBy clamps. The
// constant path reads the inner container without a null test, so one must exist.
void ScrollView::stepAutoScroll(float dt) {
    CallbackGuard guard(this);
    const float previous = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    bool stop = false;
    if (_isAutoScrollSpeedAttenuated) {
        // The speed at the end of this frame decides whether to go on, because past zero the
        // formula below would begin to run the container backwards. The step itself is exact for
        // whatever frame length: with speed 100, acceleration -50, previous 1 and dt 0.1 it is
        // (100 - 52.5) * 0.1 = 4.75 points.
        const float speedNow = _autoScrollOriginalSpeed + _autoScrollAddUpTime * _autoScrollAcceleration;
        if (speedNow <= 0.0f) {
            stop = true;
        } else {
            // The distance covered between the previous and the new elapsed time.
            const float step =
                (_autoScrollOriginalSpeed + (2.0f * previous + dt) * _autoScrollAcceleration * 0.5f) * dt;
            if (!scrollInnerBy(step * _autoScrollDir.x, step * _autoScrollDir.y)) stop = true;
        }
    } else if (_direction == ScrollAxis::NONE || _autoScrollDir == Vec2::ZERO) {
        // Nothing can move towards the destination: a constant-speed scroll would never arrive.
        stop = true;
    } else {
        Vec2 step(_autoScrollDir.x * dt * _autoScrollOriginalSpeed,
                  _autoScrollDir.y * dt * _autoScrollOriginalSpeed);
        // The cut must come before the move, or a long frame would carry the container past its
        // destination.
        const bool notReached = clampToDestination(step);
        // The move stands first in the condition so that it also runs on the arriving frame; with
        // the operands swapped, the last, shortened step would be skipped.
        if (!scrollInnerBy(step.x, step.y) || !notReached) stop = true;
    }
    // A listener may have taken the view away during the move, so no member is touched after that.
    if (guard.isGone()) return;
    if (stop) {
        // The scroll is switched off before the bounce-back is tried, so the two motions do not
        // run together. startBounceBack does nothing when bounce is off or the container is
        // already in range.
        stopAutoScroll();
        startBounceBack();
    }
}

// Compares the container's left and bottom edges with the destination, which works because its
// anchor is (0, 0) and those edges are its position. With bottom -30, a step of 50 and destination
// 0, the step becomes 30 and the result is false.
bool ScrollView::clampToDestination(Vec2& step) {
    const float left = _innerContainer->getLeftBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const auto clampY = [&]() {
        // The direction picks the comparison, since "at or beyond" means greater when rising and
        // smaller when falling.
        const bool up = _autoScrollDir.y > 0.0f;
        if (up ? bottom + step.y >= _autoScrollDestination.y : bottom + step.y <= _autoScrollDestination.y) {
            step.y = _autoScrollDestination.y - bottom;
            return true;
        }
        return false;
    };
    const auto clampX = [&]() {
        const bool right = _autoScrollDir.x > 0.0f;
        if (right ? left + step.x >= _autoScrollDestination.x : left + step.x <= _autoScrollDestination.x) {
            step.x = _autoScrollDestination.x - left;
            return true;
        }
        return false;
    };
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            // A destination that differs only in x counts as reached at once here, because step.y
            // is zero and the bottom edge already matches; the scroll then ends on its first step.
            return !clampY();
        case ScrollAxis::HORIZONTAL:
            return !clampX();
        case ScrollAxis::BOTH: {
            bool reached = false;
            // An axis with no travel already matches its destination and would report arrival on
            // the first step, ending the scroll while the other axis still had distance to go. The
            // clamp is called before reading the flag so that both axes are cut.
            if (step.x != 0.0f) reached = clampX() || reached;
            if (step.y != 0.0f) reached = clampY() || reached;
            return !reached;
        }
        default:
            return true;
    }
}

// ---- inertia ----

void ScrollView::startInertiaScroll() {
    CallbackGuard guard(this);
    // Returning into range takes priority over coasting. startBounceBack also returns false when a
    // listener took the view away, hence the second test.
    if (startBounceBack() || guard.isGone()) return;
    // Besides ignoring very short drags, this keeps the division by _pressTime below away from
    // zero.
    if (!_inertiaScrollEnabled || _pressTime <= kInertiaMinPressTime) return;
    // Both points are converted so that the distance is in the view's own units, the same ones the
    // container moves in.
    const Vec2 start = convertToNodeSpace(_touchBeganPosition);
    const Vec2 end = convertToNodeSpace(_touchEndPosition);
    float distance = 0.0f;
    Vec2 direction;
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            distance = end.y - start.y;
            direction = distance < 0.0f ? kScrollDown : kScrollUp;
            break;
        case ScrollAxis::HORIZONTAL:
            distance = end.x - start.x;
            direction = distance < 0.0f ? kScrollLeft : kScrollRight;
            break;
        case ScrollAxis::BOTH: {
            const Vec2 d = end - start;
            direction = scrollUnitOrZero(d);
            distance = d.length();
            break;
        }
        default:
            break;
    }
    // This is the average speed of the whole drag, not the speed at release. 120 points in 0.2
    // seconds give 600 points per second, which coasts for 0.6 seconds over 180 points; 300 points
    // in 0.2 seconds would give 1500 and is cut to 1000.
    _autoScrollOriginalSpeed = std::min(std::fabs(distance) / _pressTime, kInertiaMaxSpeed);
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = direction;
    // A coast uses the decelerating path of stepAutoScroll, which does not look at the
    // destination, so an older one left in _autoScrollDestination has no effect.
    _isAutoScrollSpeedAttenuated = true;
    _needCheckAutoScrollDestination = false;
    _autoScroll = true;
    _autoScrollAcceleration = kAutoScrollAcceleration;
    // Without a newly measured press time, another call fails the minimum test above and starts no
    // second coast.
    _pressTime = 0.0f;
}

// ---- bounce-back ----

bool ScrollView::flagOutOfRangeEdges() {
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // The comparisons are strict, so an edge lying exactly on the view's edge needs no bounce. In
    // a view 100 high with a container 300 high at y 20, the bottom edge is at 20 and is flagged,
    // while the top at 320 is not. Each edge is read afresh because the event before it may have
    // moved the container.
    _bottomBounceNeeded = _innerContainer->getBottomBoundary() > 0.0f;
    if (_bottomBounceNeeded && !dispatchScrollEvent(EventType::BOTTOM_REACHED)) return false;
    _topBounceNeeded = _innerContainer->getTopBoundary() < height;
    if (_topBounceNeeded && !dispatchScrollEvent(EventType::TOP_REACHED)) return false;
    _rightBounceNeeded = _innerContainer->getRightBoundary() < width;
    if (_rightBounceNeeded && !dispatchScrollEvent(EventType::RIGHT_REACHED)) return false;
    _leftBounceNeeded = _innerContainer->getLeftBoundary() > 0.0f;
    if (_leftBounceNeeded && !dispatchScrollEvent(EventType::LEFT_REACHED)) return false;
    return true;
}

// True means a bounce-back is now running, which startInertiaScroll takes as its reason not to
// coast. Calling it can send the REACHED events even though nothing has moved yet.
bool ScrollView::startBounceBack() {
    if (!_bounceEnabled || !_innerContainer) return false;
    CallbackGuard guard(this);
    if (!flagOutOfRangeEdges()) return false;
    if (!_topBounceNeeded && !_bottomBounceNeeded && !_leftBounceNeeded && !_rightBounceNeeded) return false;

    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // The edges are read after the events, since a listener may have moved the container in the
    // meantime.
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    Vec2 v;
    // Corners are tested before single edges so that both axes return together in a straight line;
    // otherwise the second axis would be left out of the vector. With left 30 and bottom 40 the
    // vector is (-30, -40).
    if (_topBounceNeeded && _leftBounceNeeded) {
        v = Vec2(0.0f, height) - Vec2(left, top);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        v = Vec2(width, height) - Vec2(right, top);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        v = Vec2(0.0f, 0.0f) - Vec2(left, bottom);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        v = Vec2(width, 0.0f) - Vec2(right, bottom);
    } else if (_topBounceNeeded) {
        v = Vec2(0.0f, height - top);
    } else if (_bottomBounceNeeded) {
        v = Vec2(0.0f, -bottom);
    } else if (_leftBounceNeeded) {
        v = Vec2(-left, 0.0f);
    } else {
        v = Vec2(width - right, 0.0f);
    }
    // Dividing by a fixed time makes longer distances faster: 50 points run at 250 points per
    // second, 20 points at 100. If a listener has already put the container back, the vector can
    // be zero, and stepBounceBack then stops at once.
    _bounceOriginalSpeed = v.length() / kBounceBackDuration;
    _bounceDir = scrollUnitOrZero(v);
    _bouncing = true;
    return true;
}

void ScrollView::stopBounceBack() {
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::stepBounceBack(float dt) {
    // Zero speed could never bring an edge home, so the bounce ends here instead of staying active
    // forever.
    if (_bounceOriginalSpeed <= 0.0f) {
        stopBounceBack();
        return;
    }
    CallbackGuard guard(this);
    // The bounce ends when an edge lands, not by a timer. At 20 points out and 100 points per
    // second, frames of 0.05 seconds move 5 points each and the fourth one lands.
    const bool free =
        bounceInnerBy(_bounceDir.x * dt * _bounceOriginalSpeed, _bounceOriginalSpeed * (_bounceDir.y * dt));
    if (guard.isGone()) return;
    if (!free) stopBounceBack();
}

// Clamps at the view's own edges, not at the bounce limits as scrollInnerBy does while bounce is
// on, and sends no MOVING. The scroll direction is not consulted; the sign of each offset decides.
bool ScrollView::bounceInnerBy(float dx, float dy) {
    if (!_innerContainer) return true;
    if (dx == 0.0f && dy == 0.0f) return true;
    // An event that takes the view away ends the step there, reported as clamped.
    CallbackGuard guard(this);
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    bool free = true;
    // A container moving right is closing a gap at the view's right side, so the right edge is the
    // one to test, the opposite of scrollInnerBy, where moving right opens a gap on the left.
    if (dx > 0.0f) {
        const float right = _innerContainer->getRightBoundary();
        if (right + dx >= width) {
            dx = width - right;
            free = false;
            if (!dispatchScrollEvent(EventType::RIGHT_BOUNCED)) return false;
        }
    } else if (dx < 0.0f) {
        const float left = _innerContainer->getLeftBoundary();
        if (left + dx <= 0.0f) {
            dx = -left;
            free = false;
            if (!dispatchScrollEvent(EventType::LEFT_BOUNCED)) return false;
        }
    }
    if (dy > 0.0f) {
        const float top = _innerContainer->getTopBoundary();
        if (top + dy >= height) {
            dy = height - top;
            free = false;
            if (!dispatchScrollEvent(EventType::TOP_BOUNCED)) return false;
        }
    } else if (dy < 0.0f) {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + dy <= 0.0f) {
            dy = -bottom;
            free = false;
            if (!dispatchScrollEvent(EventType::BOTTOM_BOUNCED)) return false;
        }
    }
    // The BOUNCED events have already gone out, so listeners were called with the container still
    // at its old position.
    moveInnerBy(dx, dy);
    return free;
}

// ---- jumps ----

void ScrollView::jumpToOffset(const Vec2& position) {
    if (!_innerContainer) return;
    const Size inner = _innerContainer->getContentSize();
    float x = position.x;
    float y = position.y;
    // The lowest position at which the container still reaches the view's far edge: a view 100
    // wide with a container 300 wide gives -200.
    const float minX = _contentSize.width - inner.width;
    const float minY = _contentSize.height - inner.height;
    const bool vertical = _direction == ScrollAxis::VERTICAL || _direction == ScrollAxis::BOTH;
    const bool horizontal = _direction == ScrollAxis::HORIZONTAL || _direction == ScrollAxis::BOTH;
    // A position of -250 is raised to -200 in that example, and -50 is kept. An axis outside the
    // scroll direction is taken as given. Unlike a scroll, the jump itself sends no scroll event
    // and starts no bounce-back.
    if (vertical && y <= 0.0f && y < minY) y = minY;
    if (horizontal && x <= 0.0f && x < minX) x = minX;
    _innerContainer->setPosition(Vec2(x, y));
}

// ---- the public scroll and jump operations ----
// Destinations are container positions; vw, vh the view's size, cw, ch the container's.

void ScrollView::scrollToBottom(float time, bool attenuated) {
    if (!_innerContainer) return;
    // The current x is kept, so only the vertical axis travels; the other one-axis scrolls and
    // jumps do the same with their cross axis.
    startAutoScroll(Vec2(_innerContainer->getPosition().x, 0.0f), time, attenuated);
}

// The top lies at a negative y, because the container hangs below the view when its upper edge is
// aligned: 100 - 300 = -200.
void ScrollView::scrollToTop(float time, bool attenuated) {
    if (!_innerContainer) return;
    startAutoScroll(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - getInnerContainerSize().height), time,
        attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
    if (!_innerContainer) return;
    startAutoScroll(Vec2(0.0f, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
    if (!_innerContainer) return;
    startAutoScroll(
        Vec2(_contentSize.width - getInnerContainerSize().width, _innerContainer->getPosition().y), time,
        attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    // In a view with another direction the call is ignored, and a scroll already in progress
    // carries on.
    if (_direction != ScrollAxis::BOTH) return;
    startAutoScroll(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (_direction != ScrollAxis::BOTH) return;
    const Size inner = getInnerContainerSize();
    startAutoScroll(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), time,
                    attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (_direction != ScrollAxis::BOTH) return;
    startAutoScroll(Vec2::ZERO, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (_direction != ScrollAxis::BOTH) return;
    startAutoScroll(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f), time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    if (!_innerContainer) return;
    // m is the top position, zero or negative, and the percentage takes away its share: with m
    // -200, percent 0 gives -200, 25 gives -150 and 100 gives 0.
    const float m = _contentSize.height - getInnerContainerSize().height;
    startAutoScroll(Vec2(_innerContainer->getPosition().x, m - m * percent / kPercentDivisor), time,
                    attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    if (!_innerContainer) return;
    // Here the overflow is positive and the result is negated, because showing content further
    // right moves the container left: with w 200, percent 25 gives x -50 and 100 gives -200.
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScroll(Vec2(-w * percent / kPercentDivisor, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    if (_direction != ScrollAxis::BOTH) return;
    const Size inner = getInnerContainerSize();
    const float m = _contentSize.height - inner.height;
    const float w = inner.width - _contentSize.width;
    // x carries the horizontal percentage and y the vertical one. With w 400 and m -200, (50, 25)
    // leads to (-200, -150).
    startAutoScroll(Vec2(-w * percent.x / kPercentDivisor, m - m * percent.y / kPercentDivisor), time,
                    attenuated);
}

void ScrollView::jumpToBottom() {
    if (!_innerContainer) return;
    jumpToOffset(Vec2(_innerContainer->getPosition().x, 0.0f));
}

void ScrollView::jumpToTop() {
    if (!_innerContainer) return;
    jumpToOffset(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToLeft() {
    if (!_innerContainer) return;
    jumpToOffset(Vec2(0.0f, _innerContainer->getPosition().y));
}

void ScrollView::jumpToRight() {
    if (!_innerContainer) return;
    jumpToOffset(Vec2(_contentSize.width - getInnerContainerSize().width, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction != ScrollAxis::BOTH) return;
    jumpToOffset(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToTopRight() {
    if (_direction != ScrollAxis::BOTH) return;
    const Size inner = getInnerContainerSize();
    jumpToOffset(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft() {
    if (_direction != ScrollAxis::BOTH) return;
    jumpToOffset(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight() {
    if (_direction != ScrollAxis::BOTH) return;
    jumpToOffset(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent) {
    if (!_innerContainer) return;
    const float m = _contentSize.height - getInnerContainerSize().height;
    // jumpToOffset applies the lower bound when the view scrolls vertically: with m -200, percent
    // -10 gives -220, which is raised to -200.
    jumpToOffset(Vec2(_innerContainer->getPosition().x, m - m * percent / kPercentDivisor));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    if (!_innerContainer) return;
    const float w = getInnerContainerSize().width - _contentSize.width;
    // Here the lower bound acts at the other end of the range: with w 200, percent 120 gives -240,
    // which a horizontally scrolling view raises to -200.
    jumpToOffset(Vec2(-w * percent / kPercentDivisor, _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (_direction != ScrollAxis::BOTH) return;
    const Size inner = getInnerContainerSize();
    const float m = _contentSize.height - inner.height;
    const float w = inner.width - _contentSize.width;
    jumpToOffset(Vec2(-w * percent.x / kPercentDivisor, m - m * percent.y / kPercentDivisor));
}

}  // namespace ui
}  // namespace bolt
