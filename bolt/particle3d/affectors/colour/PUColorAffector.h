#pragma once

#include <map>

#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Colours each particle from a table of colours over its age, interpolating between entries: the
// colour either replaces the particle's colour or tints the colour it was emitted with.
class PUColorAffector : public PUAffector {
public:
    enum class ColorOperation : int32_t { Multiply = 0, Set = 1 };
    using ColorMap = std::map<float, Vec4>;

    static PUColorAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Replaces a colour stored under exactly the same age fraction.
    void addColour(float timeFraction, const Vec4& colour) { _colourMap[timeFraction] = colour; }
    const ColorMap& getTimeColourMap() const { return _colourMap; }
    void clearColourMap() { _colourMap.clear(); }
    void setColourOperation(ColorOperation operation) { _colourOperation = operation; }
    ColorOperation getColourOperation() const { return _colourOperation; }

protected:
    PUColorAffector() = default;
    ~PUColorAffector() override = default;

    ColorMap _colourMap;
    ColorOperation _colourOperation = ColorOperation::Set;
};

}  // namespace bolt
