#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bolt {

class Component;
class Node;

// A node's components by name, each under the name it had when inserted. A node carries one or two
// components as a rule, so they sit in a short list searched by name rather than a hash map (whose
// table and nodes cost several allocations per node). Holds one reference on each component. Owned
// by its node (inside the node's out-of-line record), which it does not retain.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases what is still stored, without onExit and without clearing owners.
    virtual ~ComponentContainer();
    // The same, for an owner that goes away before its container does.
    void releaseWithoutExit();

    // Null when nothing is stored under the name.
    virtual Component* lookupByName(const std::string& name);
    // False when a component is already stored under the component's name.
    virtual bool insertComponent(Component* component);
    // Each removal calls onExit, clears the owner and releases; false when nothing was removed.
    virtual bool removeByName(const std::string& name);
    virtual bool removeByObject(Component* component);
    // Also removes the owner's per-frame update.
    virtual void removeEverything();
    // For an owner being destroyed: each component loses its owner before it hears onExit, so that
    // none works on the dying node (or runs handlers from its destructor); then all are released.
    void removeEverythingFromDyingOwner();
    virtual void updateAll(float delta);

    bool hasComponents() const { return !_components.empty(); }

private:
    using Entry = std::pair<std::string, Component*>;
    using EntryList = std::vector<Entry>;

    EntryList::iterator findByName(const std::string& name);
    void detach(Component* component);
    // Unlists and releases the container's hold on a component.
    void letGo(Component* component);

    EntryList _components;
    Node* _owner;

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
};

}  // namespace bolt
