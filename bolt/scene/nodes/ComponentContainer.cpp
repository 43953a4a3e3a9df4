#include "bolt/scene/nodes/ComponentContainer.h"

#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    releaseWithoutExit();
}

void ComponentContainer::releaseWithoutExit() {
    EntryList components = std::move(_components);
    _components.clear();
    for (Entry& entry : components) letGo(entry.second);
}

void ComponentContainer::letGo(Component* component) {
    if (component->holdsNodes()) HoldLinks::remove(_owner, component, HoldLinks::Link::Contains);
    component->release();
}

ComponentContainer::EntryList::iterator ComponentContainer::findByName(const std::string& name) {
    auto it = _components.begin();
    for (; it != _components.end(); ++it) {
        if (it->first == name) break;
    }
    return it;
}

Component* ComponentContainer::lookupByName(const std::string& name) {
    auto it = findByName(name);
    return it == _components.end() ? nullptr : it->second;
}

bool ComponentContainer::insertComponent(Component* component) {
    if (!component) return false;
    if (findByName(component->getName()) != _components.end()) return false;
    // The owner runs its components. One that holds the owner through the node it shows (an
    // ancestor of the owner) is taken, with a warning: it keeps that node, and the owner's tree
    // refuses the node as a child.
    if (component->holdsNodes()) {
        if (!HoldLinks::mayTake(_owner, component, HoldLinks::Link::Contains, "Node::addComponent"))
            return false;
        HoldLinks::add(_owner, component, HoldLinks::Link::Contains);
    }
    if (_components.empty()) _components.reserve(2);
    component->setOwner(_owner);
    _components.emplace_back(component->getName(), component);
    component->retain();
    component->onEnter();
    return true;
}

// The entry is gone before onExit runs, so a component that removes others (or itself) from its
// onExit cannot make the container release it twice.
void ComponentContainer::detach(Component* component) {
    component->onExit();
    component->setOwner(nullptr);
    letGo(component);
}

bool ComponentContainer::removeByName(const std::string& name) {
    auto it = findByName(name);
    if (it == _components.end()) return false;
    Component* component = it->second;
    _components.erase(it);
    detach(component);
    return true;
}

bool ComponentContainer::removeByObject(Component* component) {
    if (!component) return false;
    for (auto it = _components.begin(); it != _components.end(); ++it) {
        if (it->second != component) continue;
        _components.erase(it);
        detach(component);
        return true;
    }
    return false;
}

void ComponentContainer::removeEverything() {
    if (_components.empty()) return;
    // Taken out first: onExit callbacks then see an empty container instead of a list being walked.
    EntryList components = std::move(_components);
    _components.clear();
    for (Entry& entry : components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    for (Entry& entry : components) letGo(entry.second);
    components.clear();
    if (_owner) _owner->unscheduleUpdate();
}

void ComponentContainer::removeEverythingFromDyingOwner() {
    EntryList components = std::move(_components);
    _components.clear();
    for (Entry& entry : components) {
        entry.second->setOwner(nullptr);
        entry.second->onExit();
    }
    for (Entry& entry : components) letGo(entry.second);
}

void ComponentContainer::updateAll(float delta) {
    if (_components.empty()) return;
    // A component's update may add or remove components: walk a retained snapshot and skip the
    // ones removed meanwhile.
    std::vector<Component*> snapshot;
    snapshot.reserve(_components.size());
    for (Entry& entry : _components) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    Node* owner = _owner;
    if (owner) owner->retain();
    for (Component* component : snapshot) {
        if (component->getOwner() == owner) component->update(delta);
    }
    if (owner) owner->release();
    for (Component* component : snapshot) component->release();
}

}  // namespace bolt
