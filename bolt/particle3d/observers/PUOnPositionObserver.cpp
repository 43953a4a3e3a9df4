/*
 * Compares a particle's position with a separate limit on each axis. An axis takes part only after
 * its threshold has been set, by a setter or by the translator, which writes the observer's
 * private fields directly as a friend. With no axis set, the observer never fires.
 */
#include "bolt/particle3d/observers/PUOnPositionObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

namespace on_position_observer_detail {

// Unlike the time and velocity observers, a position equals its limit only exactly, and an
// unknown comparison never holds.
bool passes(float value, float limit, PUComparisonOperator comparison) {
    switch (comparison) {
        case PUComparisonOperator::GREATER_THAN:
            return value > limit;
        case PUComparisonOperator::EQUALS:
            return value == limit;
        case PUComparisonOperator::LESS_THAN:
            return value < limit;
        default:
            return false;
    }
}

}  // namespace on_position_observer_detail

PUOnPositionObserver* PUOnPositionObserver::create() {
    auto* observer = new PUOnPositionObserver();
    observer->autorelease();
    return observer;
}

bool PUOnPositionObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    using on_position_observer_detail::passes;
    if (particle == nullptr) {
        return false;
    }
    const Vec3& position = particle->position;
    // One passing axis is enough, and the flag is tested first so that an unset axis cannot fire
    // with its default limit. For example, an x threshold of 10 under a scale of 2 gives a limit
    // of 20: with "greater than", x = 20.5 passes and x = 20 does not.
    return (_compareX && passes(position.x, _positionThreshold.x * _scale.x, _comparisonX)) ||
           (_compareY && passes(position.y, _positionThreshold.y * _scale.y, _comparisonY)) ||
           (_compareZ && passes(position.z, _positionThreshold.z * _scale.z, _comparisonZ));
}

void PUOnPositionObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    // The cast is unchecked, so the target must be a PUOnPositionObserver.
    auto* target = static_cast<PUOnPositionObserver*>(observer);
    target->_positionThreshold = _positionThreshold;
    target->_comparisonX = _comparisonX;
    target->_comparisonY = _comparisonY;
    target->_comparisonZ = _comparisonZ;
    // The flags must travel with the thresholds; otherwise the copy would ignore the limits it
    // received.
    target->_compareX = _compareX;
    target->_compareY = _compareY;
    target->_compareZ = _compareZ;
}

void PUOnPositionObserver::setPositionXThreshold(float threshold, PUComparisonOperator comparison) {
    _positionThreshold.x = threshold;
    _comparisonX = comparison;
    _compareX = true;
}

void PUOnPositionObserver::setPositionYThreshold(float threshold, PUComparisonOperator comparison) {
    _positionThreshold.y = threshold;
    _comparisonY = comparison;
    _compareY = true;
}

void PUOnPositionObserver::setPositionZThreshold(float threshold, PUComparisonOperator comparison) {
    _positionThreshold.z = threshold;
    _comparisonZ = comparison;
    _compareZ = true;
}

bool PUOnPositionObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnPositionObserver>(node);
    if (observer == nullptr) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    // The comparison word is kept even when the number after it does not convert.
    PUComparisonOperator* comparison = nullptr;
    float* threshold = nullptr;
    bool* compare = nullptr;
    // Picks the three fields of the named axis, so that one piece of code below serves x, y and z
    // alike.
    if (isKeyword(property, KW_POSITION_X)) {
        comparison = &observer->_comparisonX;
        threshold = &observer->_positionThreshold.x;
        compare = &observer->_compareX;
    } else if (isKeyword(property, KW_POSITION_Y)) {
        comparison = &observer->_comparisonY;
        threshold = &observer->_positionThreshold.y;
        compare = &observer->_compareY;
    } else if (isKeyword(property, KW_POSITION_Z)) {
        comparison = &observer->_comparisonZ;
        threshold = &observer->_positionThreshold.z;
        compare = &observer->_compareZ;
    } else {
        return false;
    }
    // The number goes through a local: if it does not convert, the axis keeps its former threshold
    // and flag, and an axis that was not compared stays out of the test.
    float value = 0.0f;
    if (!readComparison(node, *comparison, value)) {
        return false;
    }
    *threshold = value;
    *compare = true;
    return true;
}

}  // namespace bolt
