#pragma once

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class Camera;
class Scene;
class Mat4;

// One light of the running scene, as the mesh command needs it. The scene library fills it from
// its light nodes; the renderer never sees a node.
struct RendererLight {
    enum Type : int { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };

    int type = AMBIENT;
    bool enabled = true;
    uint32_t lightFlag = 1;
    Color3B color;  // the light node's displayed colour
    float intensity = 1.0f;
    Vec3 worldPosition;   // translation of the node-to-world transform
    Vec3 worldDirection;  // direction in world space, not normalised
    float range = 0.0f;
    float cosInnerAngle = 0.0f;
    float cosOuterAngle = 0.0f;
};

// The renderer sits below the scene graph: what it needs of cameras, scenes and lights goes through
// this table, which the scene library installs. With nothing installed the renderer culls nothing,
// 3D commands keep their depth and meshes see no lights. Install a default table to uninstall.
// Main thread only.
struct RendererSceneHooks {
    // The camera whose view is being rendered now, or null outside a scene render.
    Camera* (*getVisitingCamera)() = nullptr;
    // The camera made by the scene's constructor; only it culls.
    Camera* (*getDefaultCamera)(Scene* scene) = nullptr;
    // View-space depth of a model-view transform under the camera; larger is farther.
    float (*getDepthInView)(const Camera* camera, const Mat4& modelView) = nullptr;
    // The scene's light list, in list order.
    std::size_t (*getLightCount)(Scene* scene) = nullptr;
    bool (*getLight)(Scene* scene, std::size_t index, RendererLight* light) = nullptr;
};

void installRendererSceneHooks(const RendererSceneHooks& hooks);
const RendererSceneHooks& rendererSceneHooks();

}  // namespace bolt
