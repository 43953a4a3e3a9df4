#pragma once

#include <map>
#include <string>

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"

namespace bolt {

// One particle of a 3D particle system. Derived records (the scripted particle) are destroyed
// through the base, so the destructor is virtual; nothing else is.
class Particle3D {
public:
    Particle3D() = default;
    virtual ~Particle3D() = default;

    Vec3 position{0.0f, 0.0f, 0.0f};
    Quaternion orientation;  // identity
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 textureCoordMin{0.0f, 0.0f};
    Vec2 textureCoordMax{1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    // Attached by user code; the system never reads it.
    std::map<std::string, void*> userValues;
};

}  // namespace bolt
