#pragma once

#include <cstddef>
#include <cstdint>

namespace bolt {

class Node;
class Scene;
class SceneTransition;
class Renderer;
class Mat4;

// The director and the event dispatcher sit below the scene graph: they hold nodes and scenes as
// pointers to incomplete types and reach them only through this table, which the scene-graph
// library installs (the first node made installs it, so any node handed down here has it).
// Every entry is set by the installer; callers may rely on that once `nodeHooksInstalled()` holds.
struct NodeHooks {
    // Reference counting (nodes are Refs).
    void (*retain)(Node*) = nullptr;
    void (*release)(Node*) = nullptr;

    // Life cycle, as the director drives it on scenes and the notification node.
    void (*onEnter)(Node*) = nullptr;
    void (*onEnterTransitionDidFinish)(Node*) = nullptr;
    void (*onExitTransitionDidStart)(Node*) = nullptr;
    void (*onExit)(Node*) = nullptr;
    void (*cleanup)(Node*) = nullptr;
    bool (*isRunning)(const Node*) = nullptr;
    void (*visit)(Node*, Renderer*, const Mat4& parentTransform, uint32_t parentFlags) = nullptr;

    // Tree access for the event dispatcher's scene-graph ordering. Children are walked in stored
    // order without sorting; a null child is skipped by the caller.
    int (*getLocalZOrder)(const Node*) = nullptr;
    float (*getGlobalZOrder)(const Node*) = nullptr;
    Node* (*getParent)(const Node*) = nullptr;
    std::size_t (*getChildrenCount)(const Node*) = nullptr;
    Node* (*getChildAt)(const Node*, std::size_t index) = nullptr;

    // Scenes: every scene is a node.
    Node* (*sceneAsNode)(Scene*) = nullptr;
    void (*renderScene)(Scene*, Renderer*) = nullptr;
    // The scene as a transition, or null for a scene that is none.
    SceneTransition* (*asTransition)(Scene*) = nullptr;
    // Steps the scene's physics world when it has one that steps automatically.
    void (*stepScenePhysics)(Scene*, float delta) = nullptr;
};

void installNodeHooks(const NodeHooks& hooks);
const NodeHooks& nodeHooks();
bool nodeHooksInstalled();

}  // namespace bolt
