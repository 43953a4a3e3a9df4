/*
 * Keeps a touch's start, previous and current points in view coordinates and converts them only
 * when asked. The GL getters all go through convertViewToGL, which prefers an installed converter
 * and falls back to the director.
 */
#include "bolt/director/events/Touch.h"

#include <utility>

#include "bolt/director/Director.h"

namespace bolt {

namespace touch_detail {
// The function-local static is built on first use, so a converter may be set even during static
// initialisation.
ViewToGLConverter& installedConverter() {
    static ViewToGLConverter converter;
    return converter;
}
}  // namespace touch_detail

void setViewToGLConverter(ViewToGLConverter converter) {
    touch_detail::installedConverter() = std::move(converter);
}

Vec2 convertViewToGL(const Vec2& viewPoint) {
    const ViewToGLConverter& converter = touch_detail::installedConverter();
    if (converter) return converter(viewPoint);
    return Director::getInstance()->convertToGL(viewPoint);
}

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    // Calls with (10, 20) and then (13, 24) leave the previous point at (10, 20) both times, and
    // the start stays there.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        _prevPoint = _point;
    }
}

Vec2 Touch::getLocation() const {
    return convertViewToGL(_point);
}

Vec2 Touch::getPreviousLocation() const {
    return convertViewToGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const {
    return convertViewToGL(_startPoint);
}

Vec2 Touch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

}  // namespace bolt
