#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace bolt {

class Component;
class Node;

// A node's components by name. The map is made on the first insertion and holds one reference on
// each component. Owned by its node, which it does not retain.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases what is still stored, without onExit and without clearing owners.
    virtual ~ComponentContainer();

    // Null when nothing is stored under the name.
    virtual Component* lookupByName(const std::string& name);
    // False when a component is already stored under the component's name.
    virtual bool insertComponent(Component* component);
    // Each removal calls onExit, clears the owner and releases; false when nothing was removed.
    virtual bool removeByName(const std::string& name);
    virtual bool removeByObject(Component* component);
    // Also removes the owner's per-frame update.
    virtual void removeEverything();
    virtual void updateAll(float delta);

    bool hasComponents() const { return _components && !_components->empty(); }

private:
    using ComponentMap = std::unordered_map<std::string, Component*>;

    void detach(Component* component);

    std::unique_ptr<ComponentMap> _components;
    Node* _owner;

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
};

}  // namespace bolt
