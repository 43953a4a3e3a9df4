/*
 * Tints a node over time by writing an interpolated colour in update. Both actions read the node's
 * colour in startWithTarget and work out each frame from that stored start, not from the last
 * frame, so a start must come before the updates and rounding does not build up. TintTo heads for
 * a fixed colour and TintBy adds signed shifts; both use the same per-channel interpolation.
 */
#include "bolt/scene/actions/ActionVisualTint.h"

#include <new>

#include "bolt/scene/actions/ActionVisualChannel.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_tint_detail {

// Linear in t: from 200 with a change of -150, t 0.5 gives 125. A large shift can take the sum
// outside 0..255, so it stays a float until the conversion.
inline uint8_t channelAt(int from, int change, float t) {
    return action_visual_detail::channelFromFloat(static_cast<float>(from) + static_cast<float>(change) * t);
}

}  // namespace action_tint_detail

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new (std::nothrow) TintTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, red, green, blue);
    action->autorelease();
    return action;
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const {
    return TintTo::create(_duration, _to);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

// The differences are taken in int, so a channel can go down: 50 - 200 is -150, not a wrapped
// byte.
void TintTo::update(float t) {
    if (!_target) return;
    _target->setColor(Color3B(action_tint_detail::channelAt(_from.r, _to.r - _from.r, t),
                              action_tint_detail::channelAt(_from.g, _to.g - _from.g, t),
                              action_tint_detail::channelAt(_from.b, _to.b - _from.b, t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    auto* action = new (std::nothrow) TintBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    action->autorelease();
    return action;
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const {
    return TintBy::create(_duration, _deltaR, _deltaG, _deltaB);
}

// Mirrors the shift, not the result: 250 shifted by 20 saturates at 255, and the reverse then ends
// at 235.
TintBy* TintBy::reverse() const {
    // -32768 has no positive counterpart in 16 bits; 32767 saturates a channel just the same.
    auto negate = [](int16_t v) { return static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : -v); };
    return TintBy::create(_duration, negate(_deltaR), negate(_deltaG), negate(_deltaB));
}

// Each start reads the colour the node has by then, so running the action again shifts it further.
void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    _target->setColor(Color3B(action_tint_detail::channelAt(_fromR, _deltaR, t),
                              action_tint_detail::channelAt(_fromG, _deltaG, t),
                              action_tint_detail::channelAt(_fromB, _deltaB, t)));
}

}  // namespace bolt
