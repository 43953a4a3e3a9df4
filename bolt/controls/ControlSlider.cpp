/*
 * Maps a horizontal touch to a float value and shows that value as a thumb offset and a bar width.
 * A touch is converted to node space and held to the track, valueForLocation turns its x into a
 * value, and setValue stores it, runs needsLayout and sends ValueChanged. needsLayout is the
 * inverse mapping, from value back to x, and sliderEnded relies on that by reading the final value
 * from the thumb's position. Any of the four sprites may be null after initialisation, so code
 * that uses them has to check first.
 */
#include "bolt/controls/ControlSlider.h"

#include <algorithm>
#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace extension {

// The setters are virtual, but inside a destructor the calls resolve to this class's own versions,
// so an override in a subclass does not run here.
ControlSlider::~ControlSlider() {
    setThumbSprite(nullptr);
    setSelectedThumbSprite(nullptr);
    setProgressSprite(nullptr);
    setBackgroundSprite(nullptr);
}

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    // Failed loads are not tested here: initWithSprites rejects a null sprite, and create then has
    // nothing to return.
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const std::string& bgFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile) {
    return create(Sprite::create(bgFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    auto* slider = new (std::nothrow) ControlSlider();
    // The non-throwing new may give null, so the && keeps initWithSprites from being called on it.
    return detail::autoreleaseIfInitialised(slider,
                                    slider && slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite) {
    auto* slider = new (std::nothrow) ControlSlider();
    return detail::autoreleaseIfInitialised(
        slider, slider && slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite));
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    // The four-sprite version checks this too, but the thumb is dereferenced on the next line.
    if (!thumbSprite) return false;
    // Sharing the thumb's texture and rect needs no second image, and it also works when the thumb
    // is one region of a larger texture.
    Sprite* selected = Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
    if (!selected) return false;
    selected->setColor(Color3B(166, 166, 166));
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
    // All arguments are checked before the control is initialised or any child is added, so a
    // refused call leaves the sprites as they were.
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) return false;
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);

    // The pointers have to be stored before the setValue at the end, because needsLayout does
    // nothing while one of the four is missing.
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // Measured before the sprites are moved below, since bounding boxes follow positions. With
    // both centred on one point, a 200x20 track and a 30x40 thumb give 200x40, so midY is 20.
    // Measured afterwards, the thumb would stick out 15 to the left and the width would be 215.
    setContentSize(ControlCommon::rectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox()).size);
    const float midY = _contentSize.height / 2;

    backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    backgroundSprite->setPosition(_contentSize.width / 2, midY);
    addChild(backgroundSprite);

    // Anchored at its left edge, so that the bar keeps its start in place when needsLayout changes
    // its width.
    progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    progressSprite->setPosition(0, midY);
    addChild(progressSprite);

    // Only the y matters from here on: needsLayout replaces x and keeps the y it finds.
    thumbSprite->setPosition(0, midY);
    addChild(thumbSprite);

    selectedThumbSprite->setPosition(0, midY);
    selectedThumbSprite->setVisible(false);
    addChild(selectedThumbSprite);

    // The limits are assigned directly because each limit setter ends in setValue and would send
    // its own event. The single setValue below does the first layout and sends one ValueChanged.
    _minimumValue = 0;
    _maximumValue = 1;
    _minimumAllowedValue = 0;
    _maximumAllowedValue = 1;
    setValue(0);
    return true;
}

// These four change only the stored pointer. They neither add or remove children nor run a layout,
// which is why initWithSprites calls addChild itself.
void ControlSlider::setThumbSprite(Sprite* sprite) { detail::assignRetained(_thumbSprite, sprite); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) { detail::assignRetained(_selectedThumbSprite, sprite); }
void ControlSlider::setProgressSprite(Sprite* sprite) { detail::assignRetained(_progressSprite, sprite); }
void ControlSlider::setBackgroundSprite(Sprite* sprite) { detail::assignRetained(_backgroundSprite, sprite); }

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // Only the normal thumb is dimmed, to about half opacity (128 of 255).
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

// Clamps to the full range only. The allowed sub-range is applied in valueForLocation, so it
// limits touches but not values set from code. The event goes out last, when value and layout
// already agree, and no member is used after it.
void ControlSlider::setValue(float value) {
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    needsLayout();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

// Also resets the allowed minimum, so a narrower one has to be set after this call. A minimum at
// or above the maximum pushes the maximum up: on a range of 0 to 1, a minimum of 5 makes it 5 to
// 6, and a value of 0 becomes 5.
void ControlSlider::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

// Mirrors setMinimumValue: the allowed maximum is reset, and a maximum of -3 on a range of 0 to 1
// moves the minimum to -4.
void ControlSlider::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    Vec2 location = touch->getLocation();
    // The bounding box is in the parent's coordinates, so the touch has to be converted to the
    // same space before the test.
    if (Node* parent = getParent()) location = parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    const float thumbWidth = _thumbSprite ? _thumbSprite->getContentSize().width : 0.0f;
    // Half the thumb's width goes to each side: a box from 0 to 200 with a thumb 30 wide accepts x
    // from -15 to 215.
    box.size.width += thumbWidth;
    box.origin.x -= thumbWidth / 2;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float trackWidth = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    if (location.x < 0)
        location.x = 0;
    else if (location.x > trackWidth)
        location.x = trackWidth;
    return location;
}

// A script may take any of the four sprites away (each setter takes nil): without a track, or with
// an empty one, every place is the start of the range, and a missing thumb is simply not shown.
float ControlSlider::valueForLocation(const Vec2& location) const {
    // With a track of 200 and a range of 0 to 10, x = 50 gives 0.25 and so 2.5. An allowed range
    // of 3 to 8 then raises it to 3.
    const float trackWidth = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    const float percent = trackWidth > 0.0f ? location.x / trackWidth : 0.0f;
    float value = _minimumValue + percent * (_maximumValue - _minimumValue);
    return std::max(std::min(value, _maximumAllowedValue), _minimumAllowedValue);
}

void ControlSlider::needsLayout() {
    // With a sprite missing the layout is skipped, but setValue has already stored the value.
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite) return;
    // Near the float range's ends v + 1 rounds back to v: an empty range shows as the start.
    const float span = _maximumValue - _minimumValue;
    // The reverse of valueForLocation: 2.5 in a range of 0 to 10 is 0.25, which puts the thumb at
    // x = 50 on a track of 200.
    const float percent = span > 0 ? (_value - _minimumValue) / span : 0.0f;
    Vec2 pos = _thumbSprite->getPosition();
    pos.x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(pos);
    _selectedThumbSprite->setPosition(pos);

    // The bar shows the part of the track left of the thumb.
    Rect textureRect = _progressSprite->getTextureRect();
    // The bar is cropped to this width rather than scaled, so its image is not squeezed at low
    // values. The rotation flag is passed back unchanged because this call sets it along with the
    // rect.
    textureRect.size.width = pos.x;
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

bool ControlSlider::handleTouchBegan(Touch* touch, Event* event) {
    // A press anywhere in the widened box counts, not just one on the thumb, and the value jumps
    // there at once.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::handleTouchMoved(Touch* touch, Event* event) {
    // There is no inside test, so a drag that leaves the slider keeps working, with x held to the
    // track's ends.
    sliderMoved(locationFromTouch(touch));
}

void ControlSlider::handleTouchEnded(Touch* touch, Event* event) {
    // The location is a dummy, since sliderEnded does not read its argument.
    sliderEnded(Vec2::ZERO);
}

void ControlSlider::handleTouchCancelled(Touch* touch, Event* event) {
    sliderEnded(Vec2::ZERO);
}

void ControlSlider::sliderBegan(const Vec2& location) {
    // Set before setValue, so a ValueChanged handler already sees the slider as selected;
    // sliderEnded also tests this flag.
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setVisible(false);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(const Vec2& location) {
    setValue(valueForLocation(location));
}

void ControlSlider::sliderEnded(const Vec2& location) {
    if (isSelected()) {
        // The value comes from where the last layout put the thumb, so the release repeats the
        // value of the last move. It is worked out before the call-out, and when callOut returns
        // false no member may be touched any more. The flag is cleared only afterwards, so the
        // handler still sees a selected slider during this last event.
        const float value = valueForLocation(_thumbSprite ? _thumbSprite->getPosition() : Vec2::ZERO);
        // The value handler may take the slider away.
        if (!callOut([this, value] { setValue(value); })) return;
    }
    if (_thumbSprite) _thumbSprite->setVisible(true);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

}  // namespace extension
}  // namespace bolt
