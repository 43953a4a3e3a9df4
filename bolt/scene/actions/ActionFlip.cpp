/*
 * Mirrors sprites through two parallel instant actions, one per axis. Each stores the wanted flip
 * state when created, and ActionInstant::step later calls update, which writes it to the target.
 * The state is set, not toggled, so a second run changes nothing more.
 */
#include "bolt/scene/actions/ActionFlip.h"

#include <new>

#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

FlipX* FlipX::create(bool x) {
    auto* action = new (std::nothrow) FlipX();
    if (action && action->initWithFlipX(x)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool FlipX::initWithFlipX(bool x) {
    _flipX = x;
    return true;
}

void FlipX::update(float t) {
    // Checked rather than assumed: sequences can hand any node to an instant action.
    if (auto* sprite = dynamic_cast<Sprite*>(getTarget())) sprite->setFlippedX(_flipX);
}

FlipX* FlipX::reverse() const {
    // Inverts the stored flag, not the sprite's earlier state: a sprite already flipped before
    // FlipX(true) ran ends up unflipped after the reverse.
    return FlipX::create(!_flipX);
}

FlipX* FlipX::clone() const {
    return FlipX::create(_flipX);
}

FlipY* FlipY::create(bool y) {
    auto* action = new (std::nothrow) FlipY();
    if (action && action->initWithFlipY(y)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool FlipY::initWithFlipY(bool y) {
    _flipY = y;
    return true;
}

void FlipY::update(float t) {
    if (auto* sprite = dynamic_cast<Sprite*>(getTarget())) sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const {
    return FlipY::create(!_flipY);
}

FlipY* FlipY::clone() const {
    return FlipY::create(_flipY);
}

}  // namespace bolt
