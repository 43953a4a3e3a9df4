/*
 * Runs actions whose whole effect lands in a single update. step ignores the frame time and calls
 * update with 1, and isDone is true from the outset, so the action manager's pass steps such an
 * action once and then removes it. The subclasses change the target's visibility, position or
 * parent, and their factories return autoreleased objects.
 */
#include "bolt/scene/actions/ActionInstant.h"

#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace action_instant_detail {

// Passes null through, so a factory can hand over a failed nothrow allocation unchecked.
template <class T>
T* autoreleased(T* action) {
    if (action) action->autorelease();
    return action;
}

}  // namespace action_instant_detail

bool ActionInstant::isDone() const {
    return true;
}

void ActionInstant::step(float dt) {
    update(1.0f);
}

void ActionInstant::update(float t) {}

// The targets are tested although the manager only steps started actions: a composite handed a
// null node must not bring the frame down.

Show* Show::create() {
    return action_instant_detail::autoreleased(new (std::nothrow) Show());
}

void Show::update(float t) {
    if (_target) _target->setVisible(true);
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

Show* Show::clone() const {
    return Show::create();
}

Hide* Hide::create() {
    return action_instant_detail::autoreleased(new (std::nothrow) Hide());
}

void Hide::update(float t) {
    if (_target) _target->setVisible(false);
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

Hide* Hide::clone() const {
    return Hide::create();
}

ToggleVisibility* ToggleVisibility::create() {
    return action_instant_detail::autoreleased(new (std::nothrow) ToggleVisibility());
}

void ToggleVisibility::update(float t) {
    // Visibility is read when the action fires, so a second run undoes the first; that is why
    // reverse can return another toggle.
    if (_target) _target->setVisible(!_target->isVisible());
}

ToggleVisibility* ToggleVisibility::reverse() const {
    return ToggleVisibility::create();
}

ToggleVisibility* ToggleVisibility::clone() const {
    return ToggleVisibility::create();
}

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
    auto* action = new (std::nothrow) RemoveSelf();
    if (action) action->_isNeedCleanUp = isNeedCleanUp;
    return action_instant_detail::autoreleased(action);
}

void RemoveSelf::update(float t) {
    // When the manager steps this action directly, cleanup can remove it in mid-step;
    // ActionManager then holds an extra reference on it until the step has returned.
    if (_target) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const {
    // The old parent is not recorded, so the reverse removes the target as well.
    return RemoveSelf::create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(_isNeedCleanUp);
}

Place* Place::create(const Vec2& position) {
    auto* action = new (std::nothrow) Place();
    if (action) action->_position = position;
    return action_instant_detail::autoreleased(action);
}

void Place::update(float t) {
    if (_target) _target->setPosition(_position);
}

Place* Place::reverse() const {
    // The earlier position is not recorded, so the reverse places the node at the same point.
    return clone();
}

Place* Place::clone() const {
    return Place::create(_position);
}

}  // namespace bolt
