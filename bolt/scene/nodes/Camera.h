#pragma once

#include <cstdint>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class AABB;
class Frustum;
class Scene;

// The 3D library sits above the scene graph: a camera keeps its frustum as a pointer to an
// incomplete type and reaches it only through this table. Without it every box counts as visible.
struct CameraFrustumHooks {
    // A frustum with its near and far planes enabled; owned by the camera.
    Frustum* (*create)() = nullptr;
    void (*destroy)(Frustum* frustum) = nullptr;
    void (*initFromCamera)(Frustum* frustum, Camera* camera) = nullptr;
    bool (*isAABBOutside)(const Frustum* frustum, const AABB& box) = nullptr;
};

void installCameraFrustumHooks(const CameraFrustumHooks& hooks);
const CameraFrustumHooks& cameraFrustumHooks();

// Projection and view for one rendering pass of a scene. Its node transform places it in the world
// and its view is the inverse of its world transform. While running it is attached to the scene
// above it; the scene renders its cameras in depth order, and a node is drawn in a camera's pass
// when the node's camera mask shares a bit with the camera's flag.
class Camera : public Node {
public:
    enum class Type : int { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };
    // Camera flags; DEFAULT is the flag of every scene's default camera.
    enum class CameraFlag : unsigned short {
        DEFAULT = 1,
        USER1 = 1 << 1,
        USER2 = 1 << 2,
        USER3 = 1 << 3,
        USER4 = 1 << 4,
        USER5 = 1 << 5,
        USER6 = 1 << 6,
        USER7 = 1 << 7,
        USER8 = 1 << 8,
    };

    // Follows the director's projection; depth 0.
    static Camera* create();
    // Depth -1 until setDepth: rendered before the default camera.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The default camera of the director's running scene; null when no scene runs.
    static Camera* getDefaultCamera();
    // The camera whose pass is being rendered; null outside a scene render.
    static Camera* getVisitingCamera() { return _visitingCamera; }

    ~Camera() override;

    bool initFromDirectorProjection();

    Type getType() const { return _type; }
    const Mat4& getProjectionMatrix() const { return _projection; }
    // Recomputed when the world transform changed since the last call (also by an ancestor moving).
    const Mat4& getViewMatrix();
    const Mat4& getViewProjectionMatrix();
    // The negated view-space z of the transform's translation; larger is farther.
    float getDepthInView(const Mat4& transform) const;
    bool isVisibleInFrustum(const AABB& box);

    void setDepth(int depth);
    int getDepth() const { return _depth; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    unsigned short getCameraFlag() const { return _cameraFlag; }

    float getFieldOfView() const { return _fieldOfView; }
    float getZoomX() const { return _zoom[0]; }
    float getZoomY() const { return _zoom[1]; }
    float getAspectRatio() const { return _aspectRatio; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    // World point to screen point (origin top left) in the director's window.
    Vec2 project(const Vec3& worldPoint);
    // Screen point (z 0 near plane, 1 far plane) back to the world.
    Vec3 unproject(const Vec3& screenPoint);
    void unproject(const Size& viewport, const Vec3* source, Vec3* destination);

    Scene* getAttachedScene() const { return _scene; }

    void onEnter() override;
    void onExit() override;

    // Turns the camera (not moving it) so that its -Z axis points at the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

protected:
    Camera();

    friend class Scene;

    void attachToScene(Scene* scene);
    void markProjectionChanged() {
        _viewProjectionDirty = true;
        _frustumDirty = true;
    }

    static Camera* _visitingCamera;

    Scene* _scene = nullptr;
    Mat4 _projection;
    Mat4 _view;
    Mat4 _viewInv;  // the world transform the view was computed from
    Mat4 _viewProjection;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;
    Frustum* _frustum = nullptr;
    bool _frustumDirty = true;
    int _depth = -1;
};

}  // namespace bolt
