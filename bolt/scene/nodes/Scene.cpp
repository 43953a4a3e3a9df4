/*
 * Builds scenes, feeds their physics world and draws them camera by camera. The constructor sets
 * up the default camera and a listener that refreshes it when the projection changes; the
 * factories then add a size or a world, and the destructor undoes this before the node base lets
 * go of the children. Both addChild overrides pass accepted children on to the world, which
 * stepPhysics advances and render does not touch. The physics library is reached only through
 * physicsHooks(), so each entry is tested before use.
 */
#include "bolt/scene/nodes/Scene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/PhysicsHooks.h"

namespace bolt {

namespace scene_detail {
// Depth first, a node's body before those of its descendants. Only the ordinary child list is
// followed; ProtectedNode::addProtectedChild hands its child in itself. addBody must not be null:
// the caller tests it once for the whole walk.
void addBodiesToWorld(PhysicsWorld* world, Node* node, void (*addBody)(PhysicsWorld*, PhysicsBody*)) {
    if (!node) return;
    if (node->getPhysicsBody()) addBody(world, node->getPhysicsBody());
    const std::vector<Node*>& children = node->getChildrenConst();
    for (std::size_t i = 0; i < children.size(); ++i) addBodiesToWorld(world, children[i], addBody);
}
}  // namespace scene_detail

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene* Scene::createWithSize(const Size& size) {
    auto* scene = new (std::nothrow) Scene();
    if (!scene) return nullptr;
    scene->setContentSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics() {
    auto* scene = new (std::nothrow) Scene();
    if (!scene) return nullptr;
    const PhysicsHooks& hooks = physicsHooks();
    // Without a director no world is made either, so the test below fails and the caller gets
    // null.
    if (scene->director()) {
        scene->setContentSize(scene->director()->getWinSize());
        if (hooks.createWorld) scene->_physicsWorld = hooks.createWorld(scene);
    }
    if (!scene->_physicsWorld) {
        printLog("Scene::createWithPhysics: no physics world could be made");
        // A plain delete is right only because autorelease comes later; a scene already in the
        // pool would be released a second time.
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

Scene::Scene() {
    _isScene = true;
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));

    // Held twice, as a child and by the scene, so that taking it out of the tree never leaves the
    // scene pointing at a dead camera.
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        _defaultCamera->retain();
        addChild(_defaultCamera);
    }

    _projectionListenerDispatcher = eventDispatcher();
    if (_projectionListenerDispatcher) {
        // The callback captures this, so the destructor has to take the listener out of the
        // dispatcher. Retaining both keeps the two pointers usable until then, whoever else lets
        // go of them first.
        _projectionListener = _projectionListenerDispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom*) { refreshDefaultCamera(); });
        if (_projectionListener) _projectionListener->retain();
        _projectionListenerDispatcher->retain();
    }
}

Scene::~Scene() {
    // The world goes first, while the scene's children still exist: the base destructor runs only
    // after this body.
    if (_physicsWorld && physicsHooks().destroyWorld) physicsHooks().destroyWorld(_physicsWorld);
    _physicsWorld = nullptr;

    if (_projectionListener) {
        // A listener is only ever obtained from this dispatcher, so the dispatcher needs no null
        // test here.
        _projectionListenerDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
    if (_projectionListenerDispatcher) _projectionListenerDispatcher->release();
    _projectionListenerDispatcher = nullptr;

    // Cameras still attached (a scene dropped while running) must not reach back into it.
    for (Camera* camera : _cameras) {
        if (camera && camera->_scene == this) camera->_scene = nullptr;
    }
    _cameras.clear();
    _lights.clear();

    if (_defaultCamera) _defaultCamera->release();
    _defaultCamera = nullptr;
}

bool Scene::init() {
    // Without a director the size stays as it was and init still succeeds.
    if (director()) setContentSize(director()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

// A child refused (it has a parent: this scene itself, when a handler adds back a child that is
// leaving it) brings no body into the world: its bodies are on their way out.
void Scene::addChild(Node* child, int localZOrder, int tag) {
    // Read before the base call: afterwards a child that was already listed here would also have
    // this scene as its parent, and its bodies would be added again. The parent test below covers
    // a child that the base turned down for another reason.
    const bool refused = child && child->getParent();
    Node::addChild(child, localZOrder, tag);
    if (child && !refused && child->getParent() == this) addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    const bool refused = child && child->getParent();
    Node::addChild(child, localZOrder, name);
    if (child && !refused && child->getParent() == this) addChildToPhysicsWorld(child);
}

void Scene::removeAllChildren() {
    Camera* camera = _defaultCamera;
    if (camera) camera->retain();
    Node::removeAllChildren();
    if (camera) {
        // Asked again from a handler while the first call empties the list, the camera is still
        // listed: the first call puts it back.
        if (!camera->getParent()) addChild(camera);
        camera->release();
    }
}

void Scene::addChildToPhysicsWorld(Node* child) {
    if (!_physicsWorld) return;
    auto addBody = physicsHooks().addBody;
    if (addBody) scene_detail::addBodiesToWorld(_physicsWorld, child, addBody);
}

void Scene::stepPhysics(float delta) {
    if (!_physicsWorld) return;
    const PhysicsHooks& hooks = physicsHooks();
    // A world that answers false to isAutoStep is left for other code to step.
    if (hooks.isAutoStep && hooks.step && hooks.isAutoStep(_physicsWorld)) hooks.step(_physicsWorld, delta);
}

void Scene::render(Renderer* renderer) {
    const Mat4 transform = getNodeToParentTransform();
    if (_cameraOrderDirty) {
        // Stable, so cameras of equal depth keep their list order: depths 1, 0, 1 are drawn as
        // second, first, third. If the order is marked dirty during the passes below, it is sorted
        // at the next render.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
        _cameraOrderDirty = false;
    }

    // Indexes: a pass may attach or detach cameras.
    for (std::size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        if (!camera || !camera->isVisible()) continue;
        // Set for the length of the pass, so that code reached from the visit or the drawing can
        // ask which camera it works for.
        Camera::_visitingCamera = camera;
        if (director()) {
            director()->pushMatrix(Director::MatrixStackType::PROJECTION);
            director()->loadMatrix(Director::MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());
        }
        visit(renderer, transform, 0);
        // Drawn before the matrix is popped and the next camera is set, so that what this pass
        // queued does not end up in the next one.
        if (renderer) renderer->drawAllQueues();
        if (director()) director()->popMatrix(Director::MatrixStackType::PROJECTION);
    }
    Camera::_visitingCamera = nullptr;
}

void Scene::refreshDefaultCamera() {
    if (_defaultCamera) _defaultCamera->initFromDirectorProjection();
}

}  // namespace bolt
