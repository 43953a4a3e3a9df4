/*
 * Runs a node's opacity from the value found at the start to _toOpacity. A fade made by reverse
 * holds a shared cell pointing at its partner, and asks it for the opacity to return to when it
 * starts itself. The partner must therefore have started first, as that is when its _fromOpacity
 * is read. The cell does not keep the partner alive.
 */
#include "bolt/scene/actions/ActionVisualFade.h"

#include <new>

#include "bolt/scene/actions/ActionVisualChannel.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new (std::nothrow) FadeTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

FadeTo::~FadeTo() {
    // Clears the cell for every holder at once, as they all share it.
    if (_lifeLink) *_lifeLink = nullptr;
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

std::shared_ptr<FadeTo*> FadeTo::lifeLinkOf(const FadeTo* fade) {
    // Made on first request and reused after that, so a fade that is never reversed has no cell.
    if (!fade->_lifeLink) fade->_lifeLink = std::make_shared<FadeTo*>(const_cast<FadeTo*>(fade));
    return fade->_lifeLink;
}

uint8_t FadeTo::partnerFromOpacity(const std::shared_ptr<FadeTo*>& partner, uint8_t fallback) {
    // Null can come from two places: no partner was set, or the partner has been destroyed and
    // cleared its cell.
    const FadeTo* fade = partner ? *partner : nullptr;
    return fade ? fade->_fromOpacity : fallback;
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    // The difference is signed, so fading down works: from 200 to 100, t = 0.25 gives 200 - 25 =
    // 175.
    float opacity = _fromOpacity + (static_cast<int>(_toOpacity) - static_cast<int>(_fromOpacity)) * t;
    _target->setOpacity(action_visual_detail::channelFromFloat(opacity));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (!action) return nullptr;
    action->initWithDuration(duration, 255);
    action->autorelease();
    return action;
}

void FadeIn::setReverseAction(FadeTo* action) {
    _reverseAction = action ? lifeLinkOf(action) : nullptr;
}

FadeIn* FadeIn::clone() const {
    // The partner is not passed on, so the copy fades to full opacity.
    return FadeIn::create(_duration);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action) action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    // Asked for now and not in reverse, because a reversed fade is usually created before its
    // partner has run and knows its starting opacity.
    _toOpacity = partnerFromOpacity(_reverseAction, 255);
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (!action) return nullptr;
    action->initWithDuration(duration, 0);
    action->autorelease();
    return action;
}

void FadeOut::setReverseAction(FadeTo* action) {
    _reverseAction = action ? lifeLinkOf(action) : nullptr;
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    // The cast is needed because reverse is const; linking changes nothing in this fade but its
    // mutable cell.
    if (action) action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    _toOpacity = partnerFromOpacity(_reverseAction, 0);
    FadeTo::startWithTarget(target);
}

}  // namespace bolt
