/*
 * Implements keyframe actions that swap a sprite's frame, play a sound, turn a node to an angle or
 * jump an inner action to its end. The create functions return autoreleased objects, or null when
 * allocation or an init they check fails. The rotations share their start and interpolation code
 * in one base class and supply only the access to their own angle through a macro.
 */
#include "bolt/editor-support/builder/BTBActions.h"

#include <new>

#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace builder {

BTBSetSpriteFrame* BTBSetSpriteFrame::create(bolt::SpriteFrame* frame) {
    auto* action = new (std::nothrow) BTBSetSpriteFrame();
    if (!action) return nullptr;
    // This reference is given back in the destructor, so the frame outlives its removal from any
    // cache while the action exists.
    if (frame) frame->retain();
    action->_frame = frame;
    action->autorelease();
    return action;
}

BTBSetSpriteFrame::~BTBSetSpriteFrame() {
    if (_frame) _frame->release();
}

BTBSetSpriteFrame* BTBSetSpriteFrame::clone() const {
    return create(_frame);
}

// The frame shown before is not recorded, so the reverse sets the same frame again.
BTBSetSpriteFrame* BTBSetSpriteFrame::reverse() const {
    return clone();
}

void BTBSetSpriteFrame::update(float) {
    // Only sprite display frames are animated this way; another target is left alone.
    if (auto* sprite = dynamic_cast<bolt::Sprite*>(getTarget())) {
        // With a null frame the sprite keeps what it shows.
        if (_frame) sprite->setSpriteFrame(_frame);
    }
}

BTBSoundEffect* BTBSoundEffect::create(const std::string& soundFile) {
    auto* action = new (std::nothrow) BTBSoundEffect();
    if (!action) return nullptr;
    action->_soundFile = soundFile;
    action->autorelease();
    return action;
}

BTBSoundEffect* BTBSoundEffect::clone() const {
    return create(_soundFile);
}

BTBSoundEffect* BTBSoundEffect::reverse() const {
    return clone();
}

// The progress is ignored: each call asks the engine to play the file again, without looping.
void BTBSoundEffect::update(float) {
    SimpleSound::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

bool BTBRotateAngleTo::initWithDurationAndAngle(float duration, float angle) {
    if (!bolt::ActionInterval::initWithDuration(duration)) return false;
    _targetAngle = angle;
    return true;
}

void BTBRotateAngleTo::startWithTarget(bolt::Node* target) {
    bolt::ActionInterval::startWithTarget(target);
    // Read at start rather than at creation, so turns made by earlier steps of a sequence count.
    _startAngle = target ? angleOf(target) : 0.0f;
    _difference = _targetAngle - _startAngle;
}

void BTBRotateAngleTo::update(float t) {
    // Computed from the start angle each time, so rounding does not build up over frames. From 30
    // to 90, t 0.5 gives 60, and an ease that overshoots to 1.1 gives 96.
    if (_target) setAngleOf(_target, _startAngle + _difference * t);
}

// Defines the members that differ between the rotations only by class name and node accessor pair.
// A clone takes the duration and target angle but not the start angle, which it reads when it is
// started itself.
#define BOLT_BTB_ROTATE_CLASS(Class, getter, setter)                       \
    Class* Class::create(float duration, float angle) {                    \
        auto* action = new (std::nothrow) Class();                         \
        if (action && action->initWithDurationAndAngle(duration, angle)) { \
            action->autorelease();                                         \
            return action;                                                 \
        }                                                                  \
        delete action;                                                     \
        return nullptr;                                                    \
    }                                                                      \
    Class* Class::clone() const {                                          \
        return create(_duration, _targetAngle);                            \
    }                                                                      \
    float Class::angleOf(bolt::Node* node) const {                         \
        return node->getter();                                             \
    }                                                                      \
    void Class::setAngleOf(bolt::Node* node, float angle) const {          \
        node->setter(angle);                                               \
    }

BOLT_BTB_ROTATE_CLASS(BTBRotateTo, getRotation, setRotation)
BOLT_BTB_ROTATE_CLASS(BTBRotateXTo, getRotationSkewX, setRotationSkewX)
BOLT_BTB_ROTATE_CLASS(BTBRotateYTo, getRotationSkewY, setRotationSkewY)

#undef BOLT_BTB_ROTATE_CLASS

BTBEaseInstant* BTBEaseInstant::create(bolt::ActionInterval* action) {
    auto* ease = new (std::nothrow) BTBEaseInstant();
    if (ease && ease->initWithInnerAction(action)) {
        ease->autorelease();
        return ease;
    }
    // Reached with a null pointer too, when the allocation failed; deleting null does nothing.
    delete ease;
    return nullptr;
}

BTBEaseInstant* BTBEaseInstant::clone() const {
    return _inner ? create(_inner->clone()) : nullptr;
}

// The reversed inner action is wrapped in the same ease, so it also stands at its end state from
// progress 0 on.
BTBEaseInstant* BTBEaseInstant::reverse() const {
    return _inner ? create(_inner->reverse()) : nullptr;
}

void BTBEaseInstant::update(float t) {
    // Progress 0 already passes 1: an inner rotation to 90 stands at 90 from the first such
    // update.
    if (_inner) _inner->update(t < 0.0f ? 0.0f : 1.0f);
}

}  // namespace builder
