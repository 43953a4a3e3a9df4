#pragma once

#include <string>
#include <vector>

#include "bolt/scene/nodes/Node.h"

namespace bolt {

class BaseLight;
class Camera;
class EventDispatcher;
class EventListenerCustom;
class PhysicsWorld;
class Renderer;

// The root of a tree that the director runs. It owns a default camera (also its child) that follows
// the director's projection, keeps the cameras and lights attached below it, and renders itself
// once per visible camera in depth order. It may own a physics world that takes the bodies of every
// node added below it.
class Scene : public Node {
public:
    static Scene* create();
    // The given content size; init is not called.
    static Scene* createWithSize(const Size& size);
    // Null when the physics library is not installed or cannot make a world.
    static Scene* createWithPhysics();

    ~Scene() override;

    std::string getDescription() const override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Keeps the default camera: it is added back at the end of the child list.
    void removeAllChildren() override;
    bool init() override;

    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Attached cameras; sorted by depth before each render.
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    // Lights list themselves here from entering to exiting; not retained.
    const std::vector<BaseLight*>& getLights() const { return _lights; }
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }

    // Adds the bodies of the node and its descendants to the physics world, when there is one.
    void addChildToPhysicsWorld(Node* child);
    // One pass per visible camera, lowest depth first; each pass is drawn at once.
    void render(Renderer* renderer);
    // Follows the director's current projection.
    void refreshDefaultCamera();
    // Steps the physics world when the scene has one that steps automatically.
    void stepPhysics(float delta);

    void setCameraOrderDirty() { _cameraOrderDirty = true; }

protected:
    Scene();

    friend class Camera;
    friend class BaseLight;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
    EventDispatcher* _projectionListenerDispatcher = nullptr;
    std::vector<BaseLight*> _lights;
    PhysicsWorld* _physicsWorld = nullptr;
};

}  // namespace bolt
