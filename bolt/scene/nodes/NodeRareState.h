#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/ComponentContainer.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

// What a node keeps out of line. Private to the scene library: the node's accessors are the only
// way in, and each says whether a default value needs the record at all.
struct Node::RareState {
    explicit RareState(Node* owner) : componentContainer(owner) {}

    std::string name;
    std::size_t hashOfName = 0;
    void* userData = nullptr;
    Ref* userObject = nullptr;  // retained
    std::string customProperty;
    std::string callbackName;
    std::string callbackType;

    std::function<void()> onEnterCallback;
    std::function<void()> onExitCallback;
    std::function<void()> onEnterTransitionDidFinishCallback;
    std::function<void()> onExitTransitionDidStartCallback;

    // Empty until the first component: a list that allocates nothing before then.
    ComponentContainer componentContainer;

    PhysicsBody* physicsBody = nullptr;  // retained through the physics hooks
    float physicsScaleStartX = 1.0f;
    float physicsScaleStartY = 1.0f;
    // The body's rotation in the world; the children of a node under physics read their parent's.
    float physicsRotation = 0.0f;
    int updateScriptHandler = 0;
    // Set when the node is inserted while a lookup by name runs (Node::getInsertionStamp).
    std::uint64_t insertionStamp = 0;

    // While callback guards hold the node: how many, and its parent and running state when the
    // outermost began.
    uint32_t callbackGuards = 0;
    Node* parentBeforeCallbacks = nullptr;
    bool runningBeforeCallbacks = false;

    Vec2 normalizedPosition;
    // Skews, Z scale and rotations about X and Y: the node's flag says whether any is set.
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleZ = 1.0f;  // while the node's Z scale does not follow its X scale
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    Quaternion rotationQuat;  // while the node's flag says it was set explicitly

    Mat4 additionalTransform;
    // The cached node-to-parent matrix while the node's flag says it is not flat.
    Mat4 transform;
    Mat4 inverse;
    // A batched sprite whose parent is a sprite: its transform into the batch node's space.
    Mat4 transformToBatch;
};

}  // namespace bolt
