/*
 * Builds four kinds of light and keeps the scene's light list in step with the node tree. Each
 * create function passes a new object through one shared helper, then applies its arguments with
 * the setters. Entering a scene lists the light there and leaving takes it out. A direction is not
 * stored separately here: it is turned into the node's rotation and read back from its transform.
 */
#include "bolt/scene/nodes/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace light_detail {
constexpr float kDegreesPerRadian = 57.29578f;

template <class T>
T* finishCreate(T* light) {
    // The nothrow allocations below give null on failure, which is passed on to the caller.
    if (!light) return nullptr;
    if (!light->init()) {
        delete light;
        return nullptr;
    }
    // The creator's reference goes to the autorelease pool, so a caller must retain the light to
    // keep it.
    light->autorelease();
    return light;
}
}  // namespace light_detail

// ---- BaseLight ----

void BaseLight::onEnter() {
    Scene* scene = getScene();
    if (scene) {
        auto& lights = scene->_lights;
        // The search keeps a light from being listed twice.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    Scene* scene = getScene();
    if (scene) {
        auto& lights = scene->_lights;
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end()) lights.erase(it);
    }
    Node::onExit();
}

// Only the angles survive, not the vector's length. An unrotated light points along -Z; (-1, 0, 0)
// gives a Y rotation of 90 degrees and X of 0.
void BaseLight::setDirectionInternal(const Vec3& direction) {
    using light_detail::kDegreesPerRadian;
    const float x = direction.x, y = direction.y, z = direction.z;
    const float rotationY = std::atan2(-x, -z) * kDegreesPerRadian;
    const float rotationX = -(std::atan2(-y, std::sqrt(x * x + z * z)) * kDegreesPerRadian);
    setRotation3D(Vec3(rotationX, rotationY, 0.0f));
}

Vec3 BaseLight::getDirectionInternal() const {
    const Mat4 m = getNodeToParentTransform();
    // Elements 8 to 10 are the transform's Z axis, negated because light points along -Z; any
    // scale in the matrix stays in the result.
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

Vec3 BaseLight::getDirectionInWorldInternal() const {
    const Mat4 m = getNodeToWorldTransform();
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

// ---- the four kinds ----

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    DirectionLight* light = light_detail::finishCreate(new (std::nothrow) DirectionLight());
    if (!light) return nullptr;
    light->setDirection(direction);
    light->setColor(color);
    return light;
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    PointLight* light = light_detail::finishCreate(new (std::nothrow) PointLight());
    if (!light) return nullptr;
    light->setPosition3D(position);
    light->setColor(color);
    light->setRange(range);
    return light;
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    SpotLight* light = light_detail::finishCreate(new (std::nothrow) SpotLight());
    if (!light) return nullptr;
    light->setDirection(direction);
    light->setPosition3D(position);
    light->setColor(color);
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->setRange(range);
    return light;
}

void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    // The angle is in radians; its cosine is cached and must change with it.
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    AmbientLight* light = light_detail::finishCreate(new (std::nothrow) AmbientLight());
    if (!light) return nullptr;
    light->setColor(color);
    return light;
}

}  // namespace bolt
