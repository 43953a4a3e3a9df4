#pragma once

#include <cstdint>
#include <memory>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/forces/PUNoise3D.h"

namespace bolt {

// How a force field computes its forces. Samples take positions relative to the field's lowest
// corner; the world size maps them into the unit cube.
class PUForceFieldCalculationFactory {
public:
    PUForceFieldCalculationFactory() = default;
    virtual ~PUForceFieldCalculationFactory() = default;

    virtual void rebuild(unsigned int forceFieldSize, uint16_t octaves, const Vec3& worldSize, double frequency,
                         double amplitude, double persistence) = 0;
    // Writes the force at the position; leaves it untouched outside the field's cube.
    virtual void sampleForce(const Vec3& position, Vec3& force, float delta) = 0;

    // Each setter stores the value and rebuilds with the stored settings.
    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    // The calculations evaluate on demand and have no resolution: the size is only passed through.
    virtual unsigned int getForceFieldSize() const { return 1; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual Vec3 getWorldSize() const { return _worldSize; }
    // A size of exactly zero is ignored.
    virtual void setWorldSize(const Vec3& worldSize);

protected:
    void rebuildWithStoredSettings();

    PUNoise3D _noise;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _mapScale;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    Vec3 _mappedPosition;
};

// Evaluates the noise gradient for each sample by central differences: six fractal noise values.
class PURealTimeForceFieldCalculationFactory : public PUForceFieldCalculationFactory {
public:
    void rebuild(unsigned int forceFieldSize, uint16_t octaves, const Vec3& worldSize, double frequency,
                 double amplitude, double persistence) override;
    void sampleForce(const Vec3& position, Vec3& force, float delta) override;
};

// A cube of the world in which particles feel the gradient of a fractal noise.
class PUForceField {
public:
    enum ForceFieldType : int32_t {
        RealTime = 0,
        Matrix = 1,
    };

    static constexpr Vec3 kDefaultWorldSize{500.0f, 500.0f, 500.0f};

    PUForceField() = default;
    virtual ~PUForceField();
    PUForceField(const PUForceField&) = delete;
    PUForceField& operator=(const PUForceField&) = delete;

    // Builds the calculation, then puts the cube's centre at the position.
    virtual void build(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize, uint16_t octaves,
                       double frequency, double amplitude, double persistence, const Vec3& worldSize);
    // Chooses the calculation and rebuilds it with these settings; the field's own settings stay.
    virtual void build(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves, const Vec3& worldSize,
                       double frequency, double amplitude, double persistence);

    // Each setter stores the value and hands it on to the calculation, when there is one.
    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return _forceFieldSize; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual Vec3 getWorldSize() const { return _worldSize; }
    virtual void setWorldSize(const Vec3& worldSize);

    // A matrix calculation does not exist: asking for one keeps the current calculation (possibly
    // none). Any other type makes a new real-time calculation.
    PUForceFieldCalculationFactory* selectCalculation(ForceFieldType type);
    PUForceFieldCalculationFactory* getCalculation() const { return _calculation.get(); }
    ForceFieldType getForceFieldType() const { return _forceFieldType; }
    // Stores the type and, when there is a calculation, builds again with the stored settings.
    void setForceFieldType(ForceFieldType type);

    void setOrigin(const Vec3& origin) { _origin = origin; }
    const Vec3& getOrigin() const { return _origin; }

    // Zero when there is no calculation.
    void sampleForce(const Vec3& position, Vec3& force, float delta);

private:
    // Stores the value and hands it to the calculation's setter of the same name, when there is one.
    template <typename Value, typename Argument>
    void storeAndForward(Value& field, const Value& value, void (PUForceFieldCalculationFactory::*setter)(Argument)) {
        field = value;
        if (_calculation) {
            (_calculation.get()->*setter)(value);
        }
    }

    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _worldSize = kDefaultWorldSize;
    unsigned int _forceFieldSize = 64;
    std::unique_ptr<PUForceFieldCalculationFactory> _calculation;
    Vec3 _origin;
    ForceFieldType _forceFieldType = RealTime;
};

}  // namespace bolt
