#pragma once

#include <cstdint>

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/affectors/forces/PUForceField.h"

namespace bolt {

// Pushes each particle with the gradient of a fractal noise inside a cube centred on the affector
// when the technique prepares; the cube can sway along a movement vector.
class PUForceFieldAffector : public PUAffector {
public:
    static constexpr Vec3 kDefaultWorldSize{500.0f, 500.0f, 500.0f};
    static constexpr Vec3 kDefaultMovement{500.0f, 0.0f, 0.0f};

    static PUForceFieldAffector* create();

    void onSystemStart() override;
    void prepare() override;
    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    // Copies the settings only; the target builds its own field when it is prepared.
    void copyAttributesTo(PUAffector* affector) override;

    // These store the value and, unless generation is suppressed, hand it on to the field.
    void setForceFieldType(PUForceField::ForceFieldType type);
    void setOctaves(uint16_t octaves);
    void setFrequency(double frequency);
    void setAmplitude(double amplitude);
    void setPersistence(double persistence);
    void setForceFieldSize(unsigned int forceFieldSize);
    void setWorldSize(const Vec3& worldSize);

    PUForceField::ForceFieldType getForceFieldType() const { return _forceFieldType; }
    uint16_t getOctaves() const { return _octaves; }
    double getFrequency() const { return _frequency; }
    double getAmplitude() const { return _amplitude; }
    double getPersistence() const { return _persistence; }
    unsigned int getForceFieldSize() const { return _forceFieldSize; }
    const Vec3& getWorldSize() const { return _worldSize; }

    void setDelta(float delta) { _delta = delta; }
    float getDelta() const { return _delta; }
    void setForce(float force) { _force = force; }
    float getForce() const { return _force; }
    void setIgnoreNegativeX(bool ignore) { _ignoreNegativeX = ignore; }
    bool getIgnoreNegativeX() const { return _ignoreNegativeX; }
    void setIgnoreNegativeY(bool ignore) { _ignoreNegativeY = ignore; }
    bool getIgnoreNegativeY() const { return _ignoreNegativeY; }
    void setIgnoreNegativeZ(bool ignore) { _ignoreNegativeZ = ignore; }
    bool getIgnoreNegativeZ() const { return _ignoreNegativeZ; }
    // Swaying is on while the movement is not zero; the last of these two setters decides.
    void setMovement(const Vec3& movement);
    const Vec3& getMovement() const { return _movement; }
    // Swaying is on while the period is above zero; the last of these two setters decides.
    void setMovementFrequency(float frequency);
    float getMovementFrequency() const { return _movementFrequency; }
    bool isMovementSet() const { return _movementSet; }
    void setSuppressGeneration(bool suppress) { _suppressGeneration = suppress; }
    bool isSuppressGeneration() const { return _suppressGeneration; }

    PUForceField& getForceField() { return _forceField; }
    const Vec3& getSampledForce() const { return _sampledForce; }
    const Vec3& getDisplacement() const { return _displacement; }
    const Vec3& getBasePosition() const { return _basePosition; }

protected:
    PUForceFieldAffector() = default;

    // Stores the value and, unless generation is suppressed, hands it to the field's setter.
    template <typename Value, typename Argument>
    void storeAndForward(Value& field, const Value& value, void (PUForceField::*setter)(Argument)) {
        field = value;
        if (!_suppressGeneration) {
            (_forceField.*setter)(value);
        }
    }

    PUForceField _forceField;
    PUForceField::ForceFieldType _forceFieldType = PUForceField::RealTime;
    float _delta = 1.0f;
    Vec3 _sampledForce;
    float _force = 400.0f;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 3.0;
    unsigned int _forceFieldSize = 64;
    Vec3 _worldSize = kDefaultWorldSize;
    bool _ignoreNegativeX = false;
    bool _ignoreNegativeY = false;
    bool _ignoreNegativeZ = false;
    Vec3 _movement = kDefaultMovement;
    bool _movementSet = false;
    float _movementFrequency = 5.0f;
    float _movementTime = 0.0f;
    Vec3 _displacement;
    Vec3 _basePosition;
    bool _suppressGeneration = false;
};

}  // namespace bolt
