/*
 * Draws an on/off switch as a strip sliding behind a mask, and turns taps and drags into a boolean
 * state. One offset describes the whole face: it is 0 when on and negative when off, and
 * needsLayout places the sprites and labels from it. A drag writes the offset directly, while
 * setOn stores the state and moves the offset at once or through an ActionTween, which comes back
 * through updateTweenAction. Both routes end in setSliderXPosition, which keeps the offset within
 * its limits.
 */
#include "bolt/controls/ControlSwitch.h"

#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/effects/ClippingNode.h"

namespace bolt {
namespace extension {

namespace {
const Color3B kThumbPressed(166, 166, 166);
}  // namespace

// ---- the face ----

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    // The labels may be null, but the four sprites may not: initWithMaskSprite refuses them.
    auto* sprite = new (std::nothrow) ControlSwitchSprite();
    return detail::autoreleaseIfInitialised(
        sprite, sprite && sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel));
}

ControlSwitchSprite::~ControlSwitchSprite() {
    setMaskTexture(nullptr);
    setOnSprite(nullptr);
    setOffSprite(nullptr);
    setThumbSprite(nullptr);
    setOnLabel(nullptr);
    setOffLabel(nullptr);
    // The stencil has no setter, so it is cleared directly; the cast gives the null the sprite
    // type that the field has.
    detail::assignRetained(_clipperStencil, static_cast<Sprite*>(nullptr));
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) return false;
    // The face is itself a sprite made from the mask's texture, so a mask without one is refused
    // before anything is stored.
    if (!maskSprite->getTexture() || !Sprite::initWithTexture(maskSprite->getTexture())) return false;

    _onPosition = 0;
    // The strip has to move left until the thumb's left edge meets the face's left edge. With an
    // on image 100 wide and a thumb 40 wide this is 20 - 100 = -80, which puts the thumb's centre
    // at 100 - 80 = 20.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    // Starts in the on position, matching the _on = true that ControlSwitch sets for a new switch.
    _sliderXPosition = _onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    // The stencil is a sprite of its own, made from the same texture, and the strip slides behind
    // it. The threshold makes nearly transparent mask pixels cut the content away.
    detail::assignRetained(_clipperStencil, Sprite::createWithTexture(maskSprite->getTexture()));
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(_clipperStencil);
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel) clipper->addChild(onLabel);
    if (offLabel) clipper->addChild(offLabel);
    // Added last, so the thumb is drawn over both images and their labels.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    // The mask texture has to be stored before the next two lines: the size is read from it, and
    // needsLayout returns early without it.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { detail::assignRetained(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) { detail::assignRetained(_onSprite, sprite); }
void ControlSwitchSprite::setOffSprite(Sprite* sprite) { detail::assignRetained(_offSprite, sprite); }
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) { detail::assignRetained(_thumbSprite, sprite); }
void ControlSwitchSprite::setOnLabel(Label* label) { detail::assignRetained(_onLabel, label); }
void ControlSwitchSprite::setOffLabel(Label* label) { detail::assignRetained(_offLabel, label); }

// The key is ignored, so a tween of any name run on this sprite moves the strip.
void ControlSwitchSprite::updateTweenAction(float value, const std::string& key) {
    setSliderXPosition(value);
}

// Expects the off position to be the smaller one. With limits of -80 and 0, an offset of -100
// becomes -80 and 15 becomes 0. The layout follows at once, so offset and picture stay in step.
void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    if (sliderXPosition <= _offPosition)
        sliderXPosition = _offPosition;
    else if (sliderXPosition >= _onPosition)
        sliderXPosition = _onPosition;
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

void ControlSwitchSprite::needsLayout() {
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture) return;
    const float x = _sliderXPosition;
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size thumb = _thumbSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    // The images lie end to end with the thumb centred on their seam, all shifted by x. With both
    // images 100 wide, x = 0 puts the centres at 50 for on, 150 for off and 100 for the thumb; x =
    // -80 puts them at -30, 70 and 20.
    _onSprite->setPosition(on.width / 2 + x, on.height / 2);
    _offSprite->setPosition(on.width + off.width / 2 + x, off.height / 2);
    _thumbSprite->setPosition(on.width + x, mask.height / 2);
    // Placed without x: the mask's shape stays still while the strip moves behind it.
    _clipperStencil->setPosition(mask.width / 2, mask.height / 2);
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The thumb covers the inner end of each image, so the labels are nudged away from it by a
        // sixth of its width, on to the left and off to the right. They use the sprite positions
        // set just above, so they have to come after them.
        _onLabel->setPosition(_onSprite->getPosition().x - thumb.width / 6, on.height / 2);
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(_offSprite->getPosition().x + thumb.width / 6, off.height / 2);
    }
    setFlippedY(true);
}

// ---- the switch ----

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
    auto* made = new (std::nothrow) ControlSwitch();
    // When the allocation fails, the && skips the initialisation.
    return detail::autoreleaseIfInitialised(
        made, made && made->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel));
}

ControlSwitch::~ControlSwitch() {
    detail::assignRetained(_switchSprite, static_cast<ControlSwitchSprite*>(nullptr));
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
    if (!Control::init()) return false;
    // A face that cannot be made would leave a switch with nothing to show or slide.
    ControlSwitchSprite* face =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!face) return false;
    // Assigned directly, so a new switch is on without sending ValueChanged; the face already
    // starts at its on position.
    _on = true;
    // Stored before its size is read, because the lines below go through the member.
    detail::assignRetained(_switchSprite, face);
    const Size size = _switchSprite->getContentSize();
    _switchSprite->setPosition(size.width / 2, size.height / 2);
    addChild(_switchSprite);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn) {
    // The short form jumps straight to the new position, with no slide.
    setOn(isOn, false);
}

void ControlSwitch::setOn(bool isOn, bool animated) {
    // The state changes at once, before any animation. A ValueChanged handler therefore reads the
    // new state from isOn() while the strip may still be sliding.
    _on = isOn;
    const float target = isOn ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
        // Starts from the current offset rather than from the opposite end, so a strip dropped
        // halfway, say at -30, carries on from there to -80 or 0.
        _switchSprite->runAction(
            ActionTween::create(0.2f, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
    } else {
        _switchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    // The face is null until initWithMaskSprite has made it.
    if (_switchSprite) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool ControlSwitch::handleTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    _moved = false;
    Vec2 location = locationFromTouch(touch);
    // Remembers where the strip was gripped, so the first move does not make it jump. A press at x
    // = 90 with offset 0 stores 90, and a move to x = 50 then gives an offset of -40.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(kThumbPressed);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::handleTouchMoved(Touch* touch, Event* event) {
    Vec2 location = locationFromTouch(touch);
    // A single move event is enough to make this a drag; there is no minimum distance. The flag
    // stays set after the release until the next press clears it.
    _moved = true;
    // The result may lie beyond either end, for setSliderXPosition limits it.
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::handleTouchEnded(Touch* touch, Event* event) {
    settle(touch);
}

void ControlSwitch::handleTouchCancelled(Touch* touch, Event* event) {
    // A cancelled touch settles exactly like a released one, so the strip is not left between its
    // two ends.
    settle(touch);
}

// Ends both taps and drags by choosing a state and sliding to it, and ValueChanged is sent even if
// a drag ends in the state it started from.
void ControlSwitch::settle(Touch* touch) {
    Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    // After a drag the finger's position decides, not the strip's: on a face 120 wide, a release
    // at x = 60 or more means on. A tap flips the state wherever it landed.
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

}  // namespace extension
}  // namespace bolt
