#pragma once

#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// The contact points of a pair of touching shapes, as the physics world last reported them.
struct PhysicsContactPoints {
    static constexpr int MAX_POINTS = 4;

    Vec2 points[MAX_POINTS];
    int count = 0;
    Vec2 normal;
};

}  // namespace bolt
