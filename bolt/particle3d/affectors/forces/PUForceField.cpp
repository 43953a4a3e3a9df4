/*
 * Turns a position in the world into a force taken from fractal noise. PUForceField owns the
 * calculation: build selects it, passes it the settings and can place the cube, and until one
 * exists the setters only store values and samples are zero. A sample is shifted by the origin,
 * mapped into the unit cube and, if it lies inside, turned into differences of noise values. Field
 * and calculation each keep their own settings.
 */
#include "bolt/particle3d/affectors/forces/PUForceField.h"

namespace bolt {

void PUForceFieldCalculationFactory::rebuildWithStoredSettings() {
    // The world size goes in as a reference to the member itself, so an override must finish
    // reading the argument before it changes _worldSize.
    rebuild(getForceFieldSize(), _octaves, _worldSize, _frequency, _amplitude, _persistence);
}

void PUForceFieldCalculationFactory::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    rebuildWithStoredSettings();
}

void PUForceFieldCalculationFactory::setFrequency(double frequency) {
    _frequency = frequency;
    rebuildWithStoredSettings();
}

void PUForceFieldCalculationFactory::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    rebuildWithStoredSettings();
}

void PUForceFieldCalculationFactory::setPersistence(double persistence) {
    _persistence = persistence;
    rebuildWithStoredSettings();
}

void PUForceFieldCalculationFactory::setForceFieldSize(unsigned int forceFieldSize) {
    // Zero is dropped; another size goes to rebuild but is not stored here.
    if (forceFieldSize != 0) {
        rebuild(forceFieldSize, _octaves, _worldSize, _frequency, _amplitude, _persistence);
    }
}

void PUForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize) {
    if (worldSize.x == 0.0f && worldSize.y == 0.0f && worldSize.z == 0.0f) {
        return;
    }
    _worldSize = worldSize;
    rebuildWithStoredSettings();
}

void PURealTimeForceFieldCalculationFactory::rebuild(unsigned int /*forceFieldSize*/, uint16_t octaves,
                                                     const Vec3& worldSize, double frequency, double amplitude,
                                                     double persistence) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    _noise.configure(octaves, frequency, amplitude, persistence);
    // An all-zero size keeps the earlier scale. A size of 500 gives a scale of 0.002, so a
    // position of 250 maps to 0.5.
    if (worldSize.x != 0.0f || worldSize.y != 0.0f || worldSize.z != 0.0f) {
        _mapScale = Vec3(1.0f / worldSize.x, 1.0f / worldSize.y, 1.0f / worldSize.z);
    }
}

void PURealTimeForceFieldCalculationFactory::sampleForce(const Vec3& position, Vec3& force, float delta) {
    _mappedPosition = Vec3(position.x * _mapScale.x, position.y * _mapScale.y, position.z * _mapScale.z);
    const Vec3& m = _mappedPosition;
    // The negated tests also turn away a mapped position that is not a number.
    if (!(m.x >= 0.0f && m.x <= 1.0f && m.y >= 0.0f && m.y <= 1.0f && m.z >= 0.0f && m.z <= 1.0f)) {
        return;
    }
    // Each offset position is formed in single precision, then widened for the noise.
    const auto noiseAt = [this](float x, float y, float z) {
        return _noise.fractalNoise(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
    };
    // The delta is an offset in the mapped cube: with a world size of 500, 0.01 reaches 5 units to
    // each side. The difference is not divided by that distance, so the delta also affects the
    // strength. Only the centre must lie inside the cube; the offset points may fall outside.
    force.x = static_cast<float>(noiseAt(m.x + delta, m.y, m.z) - noiseAt(m.x - delta, m.y, m.z));
    force.y = static_cast<float>(noiseAt(m.x, m.y + delta, m.z) - noiseAt(m.x, m.y - delta, m.z));
    force.z = static_cast<float>(noiseAt(m.x, m.y, m.z + delta) - noiseAt(m.x, m.y, m.z - delta));
}

PUForceField::~PUForceField() = default;

void PUForceField::build(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize, uint16_t octaves,
                         double frequency, double amplitude, double persistence, const Vec3& worldSize) {
    build(type, forceFieldSize, octaves, worldSize, frequency, amplitude, persistence);
    // The origin is the lowest corner: position 0 and size 500 give -250, so a sample at 0 is 250
    // from the corner, in the middle.
    _origin = position - worldSize * 0.5f;
}

void PUForceField::build(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves, const Vec3& worldSize,
                         double frequency, double amplitude, double persistence) {
    PUForceFieldCalculationFactory* calculation = selectCalculation(type);
    // Null when a matrix is asked for before any calculation was made; nothing is built then.
    if (calculation) {
        calculation->rebuild(forceFieldSize, octaves, worldSize, frequency, amplitude, persistence);
    }
}

PUForceFieldCalculationFactory* PUForceField::selectCalculation(ForceFieldType type) {
    _forceFieldType = type;
    if (type != Matrix) {
        // This destroys the previous calculation, so a pointer taken earlier from getCalculation
        // must not be used afterwards. The new one holds default settings until it is rebuilt.
        _calculation = std::make_unique<PURealTimeForceFieldCalculationFactory>();
    }
    return _calculation.get();
}

void PUForceField::setForceFieldType(ForceFieldType type) {
    _forceFieldType = type;
    if (_calculation) {
        // This overload takes no position, so the cube stays where it is.
        build(type, _forceFieldSize, _octaves, _worldSize, _frequency, _amplitude, _persistence);
    }
}

void PUForceField::setOctaves(uint16_t octaves) {
    storeAndForward(_octaves, octaves, &PUForceFieldCalculationFactory::setOctaves);
}

void PUForceField::setFrequency(double frequency) {
    storeAndForward(_frequency, frequency, &PUForceFieldCalculationFactory::setFrequency);
}

void PUForceField::setAmplitude(double amplitude) {
    storeAndForward(_amplitude, amplitude, &PUForceFieldCalculationFactory::setAmplitude);
}

void PUForceField::setPersistence(double persistence) {
    storeAndForward(_persistence, persistence, &PUForceFieldCalculationFactory::setPersistence);
}

void PUForceField::setForceFieldSize(unsigned int forceFieldSize) {
    storeAndForward(_forceFieldSize, forceFieldSize, &PUForceFieldCalculationFactory::setForceFieldSize);
}

void PUForceField::setWorldSize(const Vec3& worldSize) {
    storeAndForward(_worldSize, worldSize, &PUForceFieldCalculationFactory::setWorldSize);
}

void PUForceField::sampleForce(const Vec3& position, Vec3& force, float delta) {
    // Cleared first because the calculation leaves the force untouched outside the cube.
    force = Vec3(0.0f, 0.0f, 0.0f);
    if (_calculation) {
        _calculation->sampleForce(position - _origin, force, delta);
    }
}

}  // namespace bolt
