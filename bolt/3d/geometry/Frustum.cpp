#include "bolt/3d/geometry/Frustum.h"

#include <new>

#include "bolt/scene/nodes/Camera.h"

namespace bolt {

bool Frustum::initFromCamera(Camera* camera) {
    initFromMatrix(camera->getViewProjectionMatrix());
    return true;
}

void Frustum::initFromMatrix(const Mat4& viewProjection) {
    _initialized = true;
    buildPlanes(viewProjection);
}

void Frustum::buildPlanes(const Mat4& viewProjection) {
    const float* m = viewProjection.m;
    // Row k of the matrix is (m[k], m[4 + k], m[8 + k], m[12 + k]); each plane is row 3 plus or
    // minus one of the others, negated so that the normals face out of the volume.
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 row(m[axis], m[4 + axis], m[8 + axis]);
        const Vec3 row3(m[3], m[7], m[11]);
        _planes[axis * 2].init(-(row3 + row), m[15] + m[12 + axis]);
        _planes[axis * 2 + 1].init(-(row3 - row), m[15] - m[12 + axis]);
    }
}

bool Frustum::isAABBOutside(const AABB& box) const {
    if (!_initialized) return false;
    const int planeCount = _clipZ ? 6 : 4;
    for (int i = 0; i < planeCount; ++i) {
        const Vec3& normal = _planes[i].getNormal();
        // The corner that reaches farthest behind the plane.
        const Vec3 nearest(normal.x < 0.0f ? box._max.x : box._min.x, normal.y < 0.0f ? box._max.y : box._min.y,
                           normal.z < 0.0f ? box._max.z : box._min.z);
        if (_planes[i].sideOf(nearest) == PlaneSide::Front) return true;
    }
    return false;
}

namespace frustum_detail {
Frustum* createForCamera() {
    return new (std::nothrow) Frustum();
}
void destroyForCamera(Frustum* frustum) {
    delete frustum;
}
void initForCamera(Frustum* frustum, Camera* camera) {
    frustum->initFromCamera(camera);
}
bool isOutsideForCamera(const Frustum* frustum, const AABB& box) {
    return frustum->isAABBOutside(box);
}
}  // namespace frustum_detail

void Frustum::installCameraHooks() {
    CameraFrustumHooks hooks;
    hooks.create = frustum_detail::createForCamera;
    hooks.destroy = frustum_detail::destroyForCamera;
    hooks.initFromCamera = frustum_detail::initForCamera;
    hooks.isAABBOutside = frustum_detail::isOutsideForCamera;
    installCameraFrustumHooks(hooks);
}

}  // namespace bolt
