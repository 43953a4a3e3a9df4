#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for a particle whose position passes the threshold on any of the axes that are compared;
// the threshold is scaled with the observer.
class PUOnPositionObserver : public PUObserver {
public:
    static PUOnPositionObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    const Vec3& getPositionThreshold() const { return _positionThreshold; }
    // Each setter also makes its axis count.
    void setPositionXThreshold(float threshold, PUComparisonOperator comparison);
    void setPositionYThreshold(float threshold, PUComparisonOperator comparison);
    void setPositionZThreshold(float threshold, PUComparisonOperator comparison);
    bool getComparePositionX() const { return _compareX; }
    bool getComparePositionY() const { return _compareY; }
    bool getComparePositionZ() const { return _compareZ; }
    PUComparisonOperator getComparisonX() const { return _comparisonX; }
    PUComparisonOperator getComparisonY() const { return _comparisonY; }
    PUComparisonOperator getComparisonZ() const { return _comparisonZ; }

private:
    friend class PUOnPositionObserverTranslator;

    Vec3 _positionThreshold;
    bool _compareX = false;
    bool _compareY = false;
    bool _compareZ = false;
    PUComparisonOperator _comparisonX = PUComparisonOperator::LESS_THAN;
    PUComparisonOperator _comparisonY = PUComparisonOperator::LESS_THAN;
    PUComparisonOperator _comparisonZ = PUComparisonOperator::LESS_THAN;
};

// "position_x", "position_y", "position_z" <comparison> <real>.
class PUOnPositionObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
