/*
 * Connects the director and the renderer to the scene graph through two tables of small forwarding
 * functions. installSceneGraphHooks builds and installs both. The node table mostly passes calls
 * straight to Node and Scene, while the renderer table answers questions about cameras and copies
 * lights into plain records. Transitions are recognised by a separately set query that is looked
 * up at each call, so it may be set before or after the tables are installed.
 */
#include "bolt/scene/nodes/SceneHooksInstall.h"

#include "bolt/director/NodeHooks.h"
#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/Light.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace scene_hooks_detail {

// While this is null, the asTransition hook reports every scene as not being a transition.
SceneTransition* (*transitionQuery)(Scene*) = nullptr;

Node* mutableNode(const Node* node) {
    return const_cast<Node*>(node);
}

// Apart from the child index and the transition query nothing is checked here: callers must pass a
// node or scene that is not null. Calls to virtual methods such as onEnter and visit still reach
// the overrides, so a ProtectedNode handles its protected children too.
NodeHooks makeNodeHooks() {
    NodeHooks hooks;
    hooks.retain = [](Node* node) { node->retain(); };
    hooks.release = [](Node* node) { node->release(); };
    hooks.onEnter = [](Node* node) { node->onEnter(); };
    hooks.onEnterTransitionDidFinish = [](Node* node) { node->onEnterTransitionDidFinish(); };
    hooks.onExitTransitionDidStart = [](Node* node) { node->onExitTransitionDidStart(); };
    hooks.onExit = [](Node* node) { node->onExit(); };
    hooks.cleanup = [](Node* node) { node->cleanup(); };
    hooks.isRunning = [](const Node* node) { return node->isRunning(); };
    hooks.visit = [](Node* node, Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
        node->visit(renderer, parentTransform, parentFlags);
    };
    hooks.getLocalZOrder = [](const Node* node) { return node->getLocalZOrder(); };
    hooks.getGlobalZOrder = [](const Node* node) { return node->getGlobalZOrder(); };
    hooks.getParent = [](const Node* node) { return mutableNode(node)->getParent(); };
    hooks.getChildrenCount = [](const Node* node) { return node->getChildrenCount(); };
    hooks.getChildAt = [](const Node* node, std::size_t index) -> Node* {
        const std::vector<Node*>& children = node->getChildrenConst();
        // An index past the end gives null, so a caller that read the count before the list shrank
        // is answered safely: with 3 children left, index 3 yields null.
        return index < children.size() ? children[index] : nullptr;
    };
    // The conversion to the base class needs the full Scene type, which a caller holding only a
    // forward declaration lacks.
    hooks.sceneAsNode = [](Scene* scene) -> Node* { return scene; };
    hooks.renderScene = [](Scene* scene, Renderer* renderer) { scene->render(renderer); };
    hooks.asTransition = [](Scene* scene) -> SceneTransition* {
        return transitionQuery ? transitionQuery(scene) : nullptr;
    };
    hooks.stepScenePhysics = [](Scene* scene, float delta) { scene->stepPhysics(delta); };
    return hooks;
}

// Copies one light into a record. It returns false and leaves *out untouched when out is null, the
// index is past the end or the slot is empty. The scene itself must not be null; the getLight hook
// tests that first.
bool fillRendererLight(Scene* scene, std::size_t index, RendererLight* out) {
    const std::vector<BaseLight*>& lights = scene->getLights();
    if (!out || index >= lights.size() || !lights[index]) return false;
    const BaseLight* light = lights[index];
    RendererLight record;
    record.type = static_cast<int>(light->getLightType());
    record.enabled = light->isEnabled();
    record.lightFlag = light->getLightFlag();
    record.color = light->getDisplayedColor();
    record.intensity = light->getIntensity();
    const Mat4 world = light->getNodeToWorldTransform();
    // Elements 12 to 14 hold the translation of the world matrix, which is the light's place in
    // the world. It is filled in for every type.
    record.worldPosition.set(world.m[12], world.m[13], world.m[14]);
    // The reported type decides the cast, so a light's class must match its getLightType. Fields a
    // type does not set keep the defaults of RendererLight: a point light gets a range but no
    // direction, an ambient light neither.
    switch (light->getLightType()) {
        case BaseLight::LightType::DIRECTIONAL:
            record.worldDirection = static_cast<const DirectionLight*>(light)->getDirectionInWorld();
            break;
        case BaseLight::LightType::POINT:
            record.range = static_cast<const PointLight*>(light)->getRange();
            break;
        case BaseLight::LightType::SPOT: {
            const auto* spot = static_cast<const SpotLight*>(light);
            record.worldDirection = spot->getDirectionInWorld();
            record.range = spot->getRange();
            record.cosInnerAngle = spot->getCosInnerAngle();
            record.cosOuterAngle = spot->getCosOuterAngle();
            break;
        }
        case BaseLight::LightType::AMBIENT:
            break;
    }
    *out = record;
    return true;
}

RendererSceneHooks makeRendererSceneHooks() {
    RendererSceneHooks hooks;
    hooks.getVisitingCamera = []() { return Camera::getVisitingCamera(); };
    hooks.getDefaultCamera = [](Scene* scene) { return scene ? scene->getDefaultCamera() : nullptr; };
    hooks.getDepthInView = [](const Camera* camera, const Mat4& modelView) {
        return camera ? camera->getDepthInView(modelView) : 0.0f;
    };
    // Counts empty slots as well, so getLight can return false for an index below this count and
    // its result has to be checked.
    hooks.getLightCount = [](Scene* scene) { return scene ? scene->getLights().size() : std::size_t(0); };
    hooks.getLight = [](Scene* scene, std::size_t index, RendererLight* light) {
        return scene && fillRendererLight(scene, index, light);
    };
    return hooks;
}

}  // namespace scene_hooks_detail

void installSceneGraphHooks() {
    installNodeHooks(scene_hooks_detail::makeNodeHooks());
    installRendererSceneHooks(scene_hooks_detail::makeRendererSceneHooks());
}

// Null takes the query away again.
void setTransitionSceneQuery(SceneTransition* (*asTransition)(Scene* scene)) {
    scene_hooks_detail::transitionQuery = asTransition;
}

}  // namespace bolt
