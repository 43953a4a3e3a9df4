#include "bolt/scene/nodes/ComponentContainer.h"

#include <vector>

#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    if (!_components) return;
    std::unique_ptr<ComponentMap> components = std::move(_components);
    for (auto& entry : *components) entry.second->release();
}

Component* ComponentContainer::lookupByName(const std::string& name) {
    if (!_components) return nullptr;
    auto it = _components->find(name);
    return it == _components->end() ? nullptr : it->second;
}

bool ComponentContainer::insertComponent(Component* component) {
    if (!component) return false;
    if (!_components) {
        _components.reset(new ComponentMap());
        _components->max_load_factor(1.0f);
    }
    if (_components->count(component->getName()) != 0) return false;
    component->setOwner(_owner);
    _components->emplace(component->getName(), component);
    component->retain();
    component->onEnter();
    return true;
}

// The entry is gone before onExit runs, so a component that removes others (or itself) from its
// onExit cannot make the container release it twice.
void ComponentContainer::detach(Component* component) {
    component->onExit();
    component->setOwner(nullptr);
    component->release();
}

bool ComponentContainer::removeByName(const std::string& name) {
    if (!_components) return false;
    auto it = _components->find(name);
    if (it == _components->end()) return false;
    Component* component = it->second;
    _components->erase(it);
    detach(component);
    return true;
}

bool ComponentContainer::removeByObject(Component* component) {
    if (!_components || !component) return false;
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second != component) continue;
        _components->erase(it);
        detach(component);
        return true;
    }
    return false;
}

void ComponentContainer::removeEverything() {
    if (!_components) return;
    // Taken out first: onExit callbacks then see an empty container instead of a map being walked.
    std::unique_ptr<ComponentMap> components = std::move(_components);
    for (auto& entry : *components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    for (auto& entry : *components) entry.second->release();
    components.reset();
    if (_owner) _owner->unscheduleUpdate();
}

void ComponentContainer::updateAll(float delta) {
    if (!_components) return;
    // A component's update may add or remove components: walk a retained snapshot and skip the
    // ones removed meanwhile.
    std::vector<Component*> snapshot;
    snapshot.reserve(_components->size());
    for (auto& entry : *_components) {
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
