/*
 * Tracks the cursor's current, previous and first points in view coordinates and converts them
 * when asked.
 */
#include "bolt/director/events/EventMouse.h"

#include "bolt/director/events/Touch.h"

namespace bolt {

EventMouse::EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    // Must come before _point changes. After (10, 20) then (13, 24), previous and start are both
    // (10, 20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const {
    return convertViewToGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const {
    return convertViewToGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const {
    return convertViewToGL(_startPoint);
}

Vec2 EventMouse::getDelta() const {
    // Both points are converted first, so the difference is in GL coordinates.
    return getLocation() - getPreviousLocation();
}

}  // namespace bolt
