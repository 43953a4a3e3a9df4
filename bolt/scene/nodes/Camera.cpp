/*
 * Supplies the projection, view and combined matrices through which a scene is seen, and converts
 * points between world and screen. The factories fix the projection, while the view follows the
 * node's world transform and is checked for movement whenever it is asked for. A movement or a new
 * projection marks the combined matrix and the frustum stale, and each is rebuilt on its next use.
 * Entering a scene puts the camera in that scene's camera list, and leaving or destruction takes
 * it out. Frustum culling runs through a replaceable table of functions.
 */
#include "bolt/scene/nodes/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace camera_detail {
constexpr float kDegreesPerRadian = 57.29578f;

// The table is built on first use, so hooks can be installed during static initialization whatever
// the order of the source files.
CameraFrustumHooks& frustumTable() {
    static CameraFrustumHooks hooks;
    return hooks;
}
}  // namespace camera_detail

void installCameraFrustumHooks(const CameraFrustumHooks& hooks) {
    // Replaces the whole table. A camera destroys its frustum through the table installed at that
    // moment, so a table swapped in later must be able to destroy frustums made by the earlier
    // one.
    camera_detail::frustumTable() = hooks;
}

const CameraFrustumHooks& cameraFrustumHooks() {
    return camera_detail::frustumTable();
}

Camera* Camera::_visitingCamera = nullptr;

Camera::Camera() = default;

Camera::~Camera() {
    // Without this the scene's camera list would keep a pointer to a destroyed camera; the same
    // goes for the static pointer below.
    if (_scene) attachToScene(nullptr);
    if (_visitingCamera == this) _visitingCamera = nullptr;
    if (_frustum && cameraFrustumHooks().destroy) cameraFrustumHooks().destroy(_frustum);
    _frustum = nullptr;
}

Camera* Camera::create() {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->initFromDirectorProjection();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->_type = Type::PERSPECTIVE;
    camera->_fieldOfView = fieldOfView;
    camera->_aspectRatio = aspectRatio;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
    // Needed after every write to _projection, or getViewProjectionMatrix would go on returning
    // the product cached with the old one.
    camera->markProjectionChanged();
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->_type = Type::ORTHOGRAPHIC;
    camera->_zoom[0] = zoomX;
    camera->_zoom[1] = zoomY;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    // The volume runs from 0 to zoomX and 0 to zoomY, so the camera's position marks its lower
    // left corner, not its centre.
    Mat4::createOrthographicOffCenter(0.0f, zoomX, 0.0f, zoomY, nearPlane, farPlane, &camera->_projection);
    camera->markProjectionChanged();
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera() {
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initFromDirectorProjection() {
    if (!director()) return true;
    const Size size = director()->getWinSize();
    const float w = size.width;
    const float h = size.height;
    // Without a window there is no projection to follow (the director keeps none either).
    if (!(w > 0.0f && h > 0.0f)) return true;
    switch (director()->getProjection()) {
        case Director::Projection::_3D: {
            const float zEye = director()->getZEye();
            _type = Type::PERSPECTIVE;
            _fieldOfView = 60.0f;
            _aspectRatio = w / h;
            _nearPlane = 10.0f;
            // The eye stands at z = zEye, so the far plane lies at z = -h / 2. With zEye 500 and h
            // 600 it is 800 away, at z = -300.
            _farPlane = zEye + h / 2.0f;
            Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
            markProjectionChanged();
            // The position comes first, because lookAt takes its direction from it.
            setPosition3D(Vec3(w / 2.0f, h / 2.0f, zEye));
            lookAt(Vec3(w / 2.0f, h / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
            break;
        }
        case Director::Projection::_2D:
            _type = Type::ORTHOGRAPHIC;
            _zoom[0] = w;
            _zoom[1] = h;
            _nearPlane = -1024.0f;
            _farPlane = 1024.0f;
            Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, _nearPlane, _farPlane, &_projection);
            markProjectionChanged();
            // With no offset or turn, world x and y from (0, 0) to (w, h) map straight onto the
            // window.
            setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
            setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
            break;
        default:
            break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() {
    // A camera's world transform is the inverse of its view, so the cached _viewInv also tells
    // whether the camera or an ancestor has moved.
    const Mat4 world = getNodeToWorldTransform();
    // Bit for bit: the fuzzy matrix equality would keep a stale view after a tiny move.
    if (std::memcmp(world.m, _viewInv.m, sizeof(world.m)) != 0) {
        markProjectionChanged();
        _viewInv = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() {
    // Called for its side effect: it notices a movement and sets the flag tested next.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjection = _projection * _view;
        _viewProjectionDirty = false;
    }
    return _viewProjection;
}

float Camera::getDepthInView(const Mat4& transform) const {
    // Worked out afresh because a const method cannot refresh the cached view.
    const Mat4 view = getNodeToWorldTransform().getInversed();
    const float* v = view.m;
    const float* t = transform.m;
    // The third row of the view matrix applied to the transform's translation. The camera looks
    // along its negative Z, so the sign is turned to make depths in front positive: an unturned
    // camera at z = 100 sees a node at z = 30 at depth 70.
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

bool Camera::isVisibleInFrustum(const AABB& box) {
    const CameraFrustumHooks& hooks = cameraFrustumHooks();
    // Whenever no test can be made the box counts as visible, so missing hooks cost drawing time
    // but never hide anything.
    if (!hooks.initFromCamera || !hooks.isAABBOutside) return true;
    if (!_frustum) {
        if (!hooks.create) return true;
        _frustum = hooks.create();
        if (!_frustum) return true;
        _frustumDirty = true;
    }
    getViewMatrix();  // a camera moved since its last pass marks its frustum stale here
    if (_frustumDirty) {
        hooks.initFromCamera(_frustum, this);
        _frustumDirty = false;
    }
    return !hooks.isAABBOutside(_frustum, box);
}

void Camera::setDepth(int depth) {
    if (depth == _depth) return;
    _depth = depth;
    // The scene is only told that its order is stale; a camera without a scene just stores the
    // depth.
    if (_scene) _scene->setCameraOrderDirty();
}

Vec2 Camera::project(const Vec3& worldPoint) {
    const Size size = director() ? director()->getWinSize() : Size::ZERO;
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f), &clip);
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    // Screen y runs downwards from the top. In a 960 x 640 window the clip-space centre lands on
    // (480, 320), and a normalized y of 1 on screen y 0.
    return Vec2(size.width * (ndcX + 1.0f) / 2.0f, size.height * (1.0f - (ndcY + 1.0f) / 2.0f));
}

Vec3 Camera::unproject(const Vec3& screenPoint) {
    const Size size = director() ? director()->getWinSize() : Size::ZERO;
    Vec3 result;
    unproject(size, &screenPoint, &result);
    return result;
}

void Camera::unproject(const Size& viewport, const Vec3* source, Vec3* destination) {
    if (!source || !destination) return;
    // Reverses the mapping in project. The source z runs from 0 at the near plane to 1 at the far
    // plane: (480, 0, 0) in a 960 x 640 viewport becomes (0, 1, -1).
    Vec4 screen(2.0f * source->x / viewport.width - 1.0f,
                2.0f * (viewport.height - source->y) / viewport.height - 1.0f, 2.0f * source->z - 1.0f, 1.0f);
    getViewProjectionMatrix().getInversed().transformVector(&screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    destination->set(screen.x, screen.y, screen.z);
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 upAxis = up.getNormalized();
    // Points from the target back to the camera, which looks along its negative Z. The target is
    // in the same space as the node's position and must differ from it, and up must not run along
    // the line of sight, or the cross product below is zero.
    const Vec3 zAxis = (getPosition3D() - target).getNormalized();
    Vec3 xAxis;
    Vec3::crossStatic(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    // Recomputed from the other two axes, so a tilted up vector still yields a right-angled basis.
    Vec3::crossStatic(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);

    using camera_detail::kDegreesPerRadian;
    // Rounding can push the value slightly past 1, where asin returns NaN.
    const float sinY = std::max(-1.0f, std::min(1.0f, 2.0f * (q.w * q.y - q.z * q.x)));
    const float angleY = std::asin(sinY);
    float angleX;
    float angleZ;
    if (std::fabs(sinY) < 0.999999f) {
        angleX = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        angleZ = -std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    } else {
        // A quarter turn about Y (looking along the X-Y plane) puts the X and Z turns on one axis,
        // where both formulas above read atan2(0, 0); the whole turn goes into Z instead.
        angleX = 0.0f;
        // From the origin towards (-10, 0, 0) with up (0, 1, 0), sinY is 1 and q.x is 0, so the
        // rotation comes out as (0, 90, 0).
        angleZ = (sinY > 0.0f ? 2.0f : -2.0f) * std::atan2(q.x, q.w);
    }
    setRotation3D(Vec3(angleX * kDegreesPerRadian, angleY * kDegreesPerRadian, angleZ * kDegreesPerRadian));
}

void Camera::attachToScene(Scene* scene) {
    // A camera is in one scene's list at most: it leaves the old list before joining the new one,
    // and null only detaches. Erasing keeps the order of the remaining cameras, so only an
    // addition marks it stale.
    if (scene == _scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) cameras.erase(it);
        _scene = nullptr;
    }
    if (!scene) return;
    _scene = scene;
    auto& cameras = scene->_cameras;
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        cameras.push_back(this);
        scene->setCameraOrderDirty();
    }
}

void Camera::onEnter() {
    // A scene attached earlier by hand is kept; otherwise the camera joins the one it is entering.
    if (!_scene) {
        Scene* scene = getScene();
        if (scene) attachToScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Drops a scene attached by hand as well, so the next onEnter looks the scene up again.
    attachToScene(nullptr);
    Node::onExit();
}

}  // namespace bolt
