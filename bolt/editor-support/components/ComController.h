#pragma once

// The scene component for game logic: once added to a node it has the node updated every frame
// (the node's update reaches its components), and through InputDelegate it can take touches,
// keys and accelerometer samples. Its own handlers do nothing; subclasses give it behaviour.

#include "bolt/editor-support/components/InputDelegate.h"
#include "bolt/scene/nodes/Component.h"

namespace studio {

class ComController : public bolt::Component, public InputDelegate {
public:
    // Named "BTComController".
    static ComController* create();
    static bolt::Ref* createInstance();

    bool init() override;
    // Added to an owner: the owner's per-frame update is scheduled. No script event.
    void onEnter() override;
    void onExit() override {}
    void update(float delta) override {}

protected:
    ComController() = default;
};

}  // namespace studio
