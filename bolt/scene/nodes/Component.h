#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {

class Node;

// A named piece of behaviour attached to a node. It hears onEnter when its node's container takes
// it, onExit when it is removed, and update with the frame time while its node's per-frame update
// runs. It holds no reference on its owner, and reads a null owner once that node is gone (a script
// can name any node as the owner).
class Component : public Ref {
public:
    static Component* create();

    ~Component() override;

    virtual bool init() { return true; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void update(float delta) {}
    // Editor scene data for the subclasses that read it.
    virtual bool readComponentData(void* data) { return true; }
    // Whether the component holds nodes of its own (a render component holds the node it shows).
    // The hold of a node on such a component is then listed with the other strong links, so that
    // a cycle of references through it (a component showing its node's ancestor) is seen.
    virtual bool holdsNodes() const { return false; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    // Renaming an attached component does not move its entry in the container.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner.get(); }
    void setOwner(Node* owner);
    int getScriptType() const { return _scriptType; }

protected:
    Component();

    WeakRef<Node> _owner;
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

}  // namespace bolt
