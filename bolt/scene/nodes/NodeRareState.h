#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/ComponentContainer.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

// What a node keeps out of line. Private to the scene library: the node's accessors are the only
// way in, and each says whether a default value needs the record at all.
struct Node::RareState {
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

    std::unique_ptr<ComponentContainer> componentContainer;

    PhysicsBody* physicsBody = nullptr;  // retained through the physics hooks
    float physicsScaleStartX = 1.0f;
    float physicsScaleStartY = 1.0f;

    Vec2 normalizedPosition;
    float rotationX = 0.0f;
    float rotationY = 0.0f;

    Mat4 additionalTransform;
    Mat4 inverse;
    // A batched sprite whose parent is a sprite: its transform into the batch node's space.
    Mat4 transformToBatch;
};

}  // namespace bolt
