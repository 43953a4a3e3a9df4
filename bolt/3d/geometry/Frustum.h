#pragma once

#include "bolt/3d/geometry/AABB.h"
#include "bolt/3d/geometry/Plane.h"

namespace bolt {

class Camera;

// The view volume of a camera as six outward-facing planes: left, right, bottom, top, near, far.
// A camera keeps one and asks it whether a box lies outside (installCameraHooks).
class Frustum {
public:
    Frustum() = default;

    // Rebuilds the planes from the camera's view-projection matrix; always true.
    bool initFromCamera(Camera* camera);
    // Rebuilds the planes from a view-projection matrix and marks the frustum initialised.
    void initFromMatrix(const Mat4& viewProjection);

    // True only when some plane has the whole box in front of it (conservative: a box near an edge
    // of the volume can pass every plane while lying outside). A frustum never initialised
    // reports every box as inside.
    bool isAABBOutside(const AABB& box) const;

    // When false only the four side planes are tested.
    void setClipZ(bool clip) { _clipZ = clip; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    const Plane& getPlane(int index) const { return _planes[index]; }

    // Gives every camera a frustum of this kind; until then a camera counts every box as visible.
    static void installCameraHooks();

private:
    void buildPlanes(const Mat4& viewProjection);

    Plane _planes[6];
    bool _clipZ = true;
    bool _initialized = false;
};

}  // namespace bolt
