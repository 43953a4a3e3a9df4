#pragma once

#include <cstdint>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

// A light is a node: it takes its position, orientation (its local -Z axis) and colour (the
// displayed colour, so cascading applies) from its node state. While it is part of a running scene
// it is listed in that scene's light list, which the mesh command reads.
class BaseLight : public Node {
public:
    enum class LightType : int { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };

    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    // Light groups: the light affects meshes whose light mask shares a bit with it.
    uint32_t getLightFlag() const { return _lightFlag; }
    void setLightFlag(uint32_t flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;

    // Turns the node so that its -Z axis points along the direction (which need not be unit).
    void setDirectionInternal(const Vec3& direction);
    // -Z axis of the local and the world transform; scaled with the node, not normalised.
    Vec3 getDirectionInternal() const;
    Vec3 getDirectionInWorldInternal() const;

    float _intensity = 1.0f;
    uint32_t _lightFlag = 1;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction) { setDirectionInternal(direction); }
    Vec3 getDirection() const { return getDirectionInternal(); }
    Vec3 getDirectionInWorld() const { return getDirectionInWorldInternal(); }

protected:
    DirectionLight() = default;
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

protected:
    PointLight() = default;

    float _range = 0.0f;
};

class SpotLight : public BaseLight {
public:
    // Angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& direction) { setDirectionInternal(direction); }
    Vec3 getDirection() const { return getDirectionInternal(); }
    Vec3 getDirectionInWorld() const { return getDirectionInWorldInternal(); }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }
    // The cosines are computed once, here.
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight() = default;

    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
};

}  // namespace bolt
