#pragma once

#include <algorithm>
#include <cmath>

namespace bolt {

// How an observer compares a measured value with its threshold; stored as an int.
enum class PUComparisonOperator : int {
    LESS_THAN = 0,
    EQUALS = 1,
    GREATER_THAN = 2,
};

// The threshold and the comparison of the observers that compare one measured value with a limit.
template <class Threshold>
class PUThresholdComparison {
public:
    Threshold getThreshold() const { return _threshold; }
    void setThreshold(Threshold threshold) { _threshold = threshold; }
    PUComparisonOperator getComparison() const { return _comparison; }
    void setComparison(PUComparisonOperator comparison) { _comparison = comparison; }

protected:
    PUThresholdComparison(Threshold threshold, PUComparisonOperator comparison)
        : _threshold(threshold), _comparison(comparison) {}

    void copyThresholdComparisonTo(PUThresholdComparison& target) const {
        target._threshold = _threshold;
        target._comparison = _comparison;
    }

    Threshold _threshold;
    PUComparisonOperator _comparison;
};

// The comparison of the time and velocity observers: equality holds within one percent of the larger
// magnitude, since neither a particle's age nor its speed ever lands exactly on a threshold.
inline bool puCompareWithinTolerance(float value, float limit, PUComparisonOperator comparison) {
    switch (comparison) {
        case PUComparisonOperator::GREATER_THAN:
            return value > limit;
        case PUComparisonOperator::LESS_THAN:
            return value < limit;
        default:
            return std::fabs(value - limit) <= std::max(std::fabs(value), std::fabs(limit)) * 0.01f;
    }
}

}  // namespace bolt
