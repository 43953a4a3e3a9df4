/*
 * Evaluates floats that are constant, drawn at random, read from a curve or computed from a sine.
 * Cloning creates a default object of the same kind and fills it through copyAttributesTo, so a
 * new setting has to be added there or clones lose it. Curves keep their control points as the
 * source data and derive the range and the spline from them in processControlPoints, which has to
 * run after points change and before a spline curve is read.
 */
#include "bolt/particle3d/core/PUDynamicAttribute.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/particle3d/core/PURandom.h"

namespace bolt {

namespace dynamic_attribute_detail {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace dynamic_attribute_detail

float dynamicValueOrDefault(PUDynamicAttribute* attribute, float x, float defaultValue) {
    return attribute ? attribute->getValue(x) : defaultValue;
}

// ---- fixed

float PUDynamicAttributeFixed::getValue(float /*x*/) { return _value; }

void PUDynamicAttributeFixed::copyAttributesTo(PUDynamicAttribute* attribute) {
    // The type tag is what makes the downcast below valid; a target of another kind is left
    // untouched.
    if (!attribute || attribute->getType() != DAT_FIXED) return;
    static_cast<PUDynamicAttributeFixed*>(attribute)->_value = _value;
}

PUDynamicAttributeFixed* PUDynamicAttributeFixed::clone() {
    auto* attribute = new (std::nothrow) PUDynamicAttributeFixed();
    // A failed allocation returns null to the caller instead of throwing.
    if (attribute) copyAttributesTo(attribute);
    return attribute;
}

// ---- random

float PUDynamicAttributeRandom::getValue(float /*x*/) {
    // Draws again on every call, so two reads at the same x can differ. With min 1 and max 3, a
    // draw of 0.25 gives 1.5.
    return _min + (_max - _min) * pu_random::engineFraction();
}

void PUDynamicAttributeRandom::copyAttributesTo(PUDynamicAttribute* attribute) {
    if (!attribute || attribute->getType() != DAT_RANDOM) return;
    auto* target = static_cast<PUDynamicAttributeRandom*>(attribute);
    target->_min = _min;
    target->_max = _max;
}

PUDynamicAttributeRandom* PUDynamicAttributeRandom::clone() {
    auto* attribute = new (std::nothrow) PUDynamicAttributeRandom();
    if (attribute) copyAttributesTo(attribute);
    return attribute;
}

// ---- curved

void PUDynamicAttributeCurved::addControlPoint(float x, float y) { _controlPoints.emplace_back(x, y); }

void PUDynamicAttributeCurved::removeAllControlPoints() { _controlPoints.clear(); }

// Sorting has to come first: the range is taken from the end points, and the spline receives its
// points in list order. Points at (2, 5) and (0, 1) become (0, 1), (2, 5) with a range of 2.
void PUDynamicAttributeCurved::processControlPoints() {
    if (_controlPoints.empty()) return;
    std::sort(_controlPoints.begin(), _controlPoints.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    _range = _controlPoints.back().x - _controlPoints.front().x;
    if (_interpolationType == IT_SPLINE) {
        _spline.clear();
        for (const Vec2& point : _controlPoints) _spline.addPoint(Vec3(point.x, point.y, 0.0f));
    }
}

float PUDynamicAttributeCurved::getValue(float x) {
    if (_interpolationType == IT_LINEAR) {
        if (_controlPoints.empty()) return 0.0f;
        // Finds the first point beyond x; the one before it starts the segment. With points (0, 0)
        // and (1, 10), x = 0.25 gives 2.5. Past the last point its y is held, while before the
        // first point the first segment is extended, so x = -0.5 gives -5.
        auto next = std::find_if(_controlPoints.begin(), _controlPoints.end(), [x](const Vec2& p) { return p.x > x; });
        auto previous = next == _controlPoints.begin() ? next : std::prev(next);
        auto following = std::next(previous);
        if (following == _controlPoints.end()) return previous->y;
        // Points at the same x would divide by zero: the value jumps there, so take the first.
        const float span = following->x - previous->x;
        if (span == 0.0f) return previous->y;
        return previous->y + (following->y - previous->y) * (x - previous->x) / span;
    }
    if (_spline.getPointCount() == 0) return 0.0f;
    // A curve of one point, or of points at one x, has no range to scale by: it is the first
    // point everywhere. Negative and NaN positions clamp to the start inside interpolate.
    if (!(_range > 0.0f)) return _spline.getPoint(0).y;
    // Positions beyond the range are capped at the last point. With a range of 2, x = 0.5 asks for
    // the spline at 0.25.
    return _spline.interpolate(std::min(x / _range, 1.0f)).y;
}

void PUDynamicAttributeCurved::copyAttributesTo(PUDynamicAttribute* attribute) {
    if (!attribute || attribute->getType() != DAT_CURVED) return;
    auto* target = static_cast<PUDynamicAttributeCurved*>(attribute);
    target->_interpolationType = _interpolationType;
    target->_spline = _spline;
    target->_range = _range;
    target->_controlPoints.insert(target->_controlPoints.end(), _controlPoints.begin(), _controlPoints.end());
    // Sorts the target's points and derives its range again; in spline mode this also rebuilds the
    // spline copied above.
    target->processControlPoints();
}

PUDynamicAttributeCurved* PUDynamicAttributeCurved::clone() {
    auto* attribute = new (std::nothrow) PUDynamicAttributeCurved();
    if (attribute) copyAttributesTo(attribute);
    return attribute;
}

// ---- oscillate

float PUDynamicAttributeOscillate::getValue(float x) {
    // The angle is in radians and the frequency counts cycles per unit of x. With phase 0 and
    // frequency 2, x = 0.125 gives a quarter turn, so a sine with base 1 and amplitude 3 yields 4.
    const double angle = static_cast<double>(_phase) + dynamic_attribute_detail::kTwoPi * _frequency * x;
    if (_oscillationType == OSCT_SINE) return static_cast<float>(_base + _amplitude * std::sin(angle));
    auto s = static_cast<float>(std::sin(angle));
    if (std::fabs(s) < 0.00001f) s = s > 0.0f ? 1.0f : -1.0f;
    return static_cast<float>(_base + _amplitude * s);
}

void PUDynamicAttributeOscillate::copyAttributesTo(PUDynamicAttribute* attribute) {
    if (!attribute || attribute->getType() != DAT_OSCILLATE) return;
    auto* target = static_cast<PUDynamicAttributeOscillate*>(attribute);
    target->_oscillationType = _oscillationType;
    target->_frequency = _frequency;
    target->_phase = _phase;
    target->_base = _base;
    target->_amplitude = _amplitude;
}

PUDynamicAttributeOscillate* PUDynamicAttributeOscillate::clone() {
    auto* attribute = new (std::nothrow) PUDynamicAttributeOscillate();
    if (attribute) copyAttributesTo(attribute);
    return attribute;
}

}  // namespace bolt
