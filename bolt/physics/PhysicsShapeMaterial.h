#pragma once

namespace bolt {

// Surface material of a physics shape.
struct PhysicsShapeMaterial {
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;

    constexpr PhysicsShapeMaterial() = default;
    constexpr PhysicsShapeMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity), restitution(aRestitution), friction(aFriction) {}
};

// What the shape factories and the body factories use when the caller gives no material.
inline constexpr PhysicsShapeMaterial DEFAULT_SHAPE_MATERIAL{0.0f, 0.0f, 0.0f};
inline constexpr PhysicsShapeMaterial DEFAULT_BODY_MATERIAL{0.1f, 0.5f, 0.5f};

}  // namespace bolt
