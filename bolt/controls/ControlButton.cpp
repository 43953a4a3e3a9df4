/*
 * Builds and runs a push button out of per-state tables of titles, title colours, label nodes and
 * backgrounds. The setters write into these tables, and needsLayout reads the entries for the
 * current state, falls back to state 1 where one is missing, shows the chosen label and background
 * and resizes the button around them. Touches drive the rest: a handler flips the highlight, which
 * changes the state, lays out again and starts the zoom, and then sends the matching control
 * event. No layout happens until initialisation has got past the base class, and code that runs
 * after a highlight change or a send must first check that the button is still there.
 */
#include "bolt/controls/ControlButton.h"

#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace bolt {
namespace extension {

namespace {
// The font getters return a reference, so their fallback needs an object that outlives the call; a
// temporary string would leave the caller with a dangling reference.
const std::string kNoName;
}  // namespace

// Gives back the references that setTitleLabel and setBackgroundSprite hold on the pair shown
// last.
ControlButton::~ControlButton() {
    if (_titleLabel) _titleLabel->release();
    if (_backgroundSprite) _backgroundSprite->release();
}

ControlButton* ControlButton::create() {
    auto* button = new (std::nothrow) ControlButton();
    return detail::autoreleaseIfInitialised(button, button && button->init());
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    auto* button = new (std::nothrow) ControlButton();
    return detail::autoreleaseIfInitialised(button, button && button->initWithLabelAndBackground(label, backgroundSprite));
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    auto* button = new (std::nothrow) ControlButton();
    return detail::autoreleaseIfInitialised(button, button && button->initWithTitleAndFont(title, fontName, fontSize));
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
    auto* button = new (std::nothrow) ControlButton();
    return detail::autoreleaseIfInitialised(button, button && button->initWithBackground(sprite));
}

bool ControlButton::init() {
    return initWithLabelAndBackground(Label::createWithSystemFont("", "Helvetica", 12),
                                      ui::Scale9Sprite::create());
}

bool ControlButton::initWithTitleAndFont(const std::string& title, const std::string& fontName, float fontSize) {
    return initWithLabelAndBackground(Label::createWithSystemFont(title, fontName, fontSize),
                                      ui::Scale9Sprite::create());
}

bool ControlButton::initWithBackground(ui::Scale9Sprite* sprite) {
    return initWithLabelAndBackground(Label::createWithSystemFont("", "Arial", 30), sprite);
}

// All the creation paths end here. The order matters: base initialisation, then the flags the
// layout reads, then the state 1 entries that the other states fall back on, then a last layout
// with everything in place.
bool ControlButton::initWithLabelAndBackground(Node* node, ui::Scale9Sprite* backgroundSprite) {
    // The title is read from the label, and both go into the state tables as children.
    auto* label = dynamic_cast<LabelProtocol*>(node);
    // A null node also fails the cast, so this refuses a missing label, a node that is not a label
    // and a missing background before anything is changed.
    if (!label || !backgroundSprite) return false;
    // The qualified call skips this class's own init, which would lead straight back here. The
    // base calls the virtual setters, and these reach needsLayout while _parentInited is still
    // false, so it returns at once.
    if (!Control::init()) return false;

    _isPushed = false;
    _parentInited = true;
    _doesAdjustBackgroundImage = true;
    needsLayout();
    // A zero size means no preference: the background wraps the title plus its margins.
    setPreferredSize(Size::ZERO);
    // Set only after Control::init, whose setHighlighted(false) would otherwise already start a
    // zoom.
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    // The tables are still empty, so white and full opacity reach the button alone; the label
    // keeps the colour that is read below as the title colour of state 1.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    setTitleForState(label->getString(), ControlState::Normal);
    setTitleColorForState(node->getColor(), ControlState::Normal);
    setTitleLabelForState(node, ControlState::Normal);
    setBackgroundSpriteForState(backgroundSprite, ControlState::Normal);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

// The margins count once on either side of the title, and they matter only while the background is
// being adjusted to it.
void ControlButton::setMargins(int marginH, int marginV) {
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // Set before the base call, because that call already lays the button out and must find the
    // new state.
    _state = highlighted ? ControlState::Highlighted : ControlState::Normal;
    Control::setHighlighted(highlighted);
    // A button nothing else holds lives on its running zoom alone: stopping it lets the button go.
    if (getActionByTag(kZoomActionTag) && !callOut([this] { stopActionByTag(kZoomActionTag); })) return;
    needsLayout();
    if (_zoomOnTouchDown) {
        // Only an enabled, unselected button grows when highlighted; in the other cases the target
        // is 1, which also brings a grown button back to its normal size.
        float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(0.05f, scale);
        // The tag lets the next highlight change find this zoom and stop it, so that two zooms
        // never pull the scale towards different values.
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size) {
    // Both sides must be zero to return to wrapping. A size such as (100, 0) counts as a
    // preference, and the layout fills the zero side from the title.
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        // Goes to the hidden backgrounds too, so a later change of state needs no resizing of its
        // own.
        for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

// Without a current label the point is only stored.
void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    _labelAnchorPoint = point;
    if (_titleLabel) _titleLabel->setAnchorPoint(point);
}

// The choice lasts until the next layout, which picks again from the state table.
void ControlButton::setTitleLabel(Node* label) {
    detail::assignRetained(_titleLabel, label);
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    detail::assignRetained(_backgroundSprite, sprite);
}

std::string ControlButton::getTitleForState(int state) {
    auto found = _titleDispatchTable.find(state);
    if (found != _titleDispatchTable.end()) return found->second;
    found = _titleDispatchTable.find(ControlState::Normal);
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, int state) {
    // Erasing first means an empty title leaves no entry behind, and that absence is what makes
    // the lookup fall back to state 1.
    _titleDispatchTable.erase(state);
    if (!title.empty()) _titleDispatchTable[state] = title;
    // Only an entry of the current state is laid out at once; the others wait in the table for a
    // later layout.
    if (getState() == state) needsLayout();
}

Color3B ControlButton::getTitleColorForState(int state) const {
    auto found = _titleColorDispatchTable.find(state);
    if (found != _titleColorDispatchTable.end()) return found->second;
    found = _titleColorDispatchTable.find(ControlState::Normal);
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, int state) {
    _titleColorDispatchTable[state] = color;
    if (getState() == state) needsLayout();
}

// Null only when neither the state nor state 1 has a label.
Node* ControlButton::getTitleLabelForState(int state) {
    if (Node* label = _titleLabelDispatchTable.at(state)) return label;
    return _titleLabelDispatchTable.at(ControlState::Normal);
}

void ControlButton::setTitleLabelForState(Node* titleLabel, int state) {
    // Null is ignored, so a stored label can be replaced here but not taken away.
    if (!titleLabel) return;
    if (Node* previous = _titleLabelDispatchTable.at(state)) {
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(state);
    }
    _titleLabelDispatchTable.insert(state, titleLabel);
    // The labels of all states are children at the same time. Each starts hidden, and the layout
    // shows just the one it picks.
    titleLabel->setVisible(false);
    titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Order 1 puts the title in front of the backgrounds, which are added with the default order.
    addChild(titleLabel, 1);
    if (getState() == state) needsLayout();
}

// Null when the node found is some other kind of label; the font getters then answer with an empty
// name or 0, and the size setter does nothing.
Label* ControlButton::labelForState(int state) {
    return dynamic_cast<Label*>(getTitleLabelForState(state));
}

// Makes a new label of size 12 in place of the old one, so a size set earlier is lost: set the
// font first, then the size.
void ControlButton::setTitleTTFForState(const std::string& fontName, int state) {
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(int state) {
    Label* label = labelForState(state);
    return label ? label->getSystemFontName() : kNoName;
}

// For a state without a label of its own this resizes the label of state 1, and so changes the
// look of the other states that share it.
void ControlButton::setTitleTTFSizeForState(float size, int state) {
    if (Label* label = labelForState(state)) label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(int state) {
    Label* label = labelForState(state);
    return label ? label->getSystemFontSize() : 0.0f;
}

// Replaces the state's label as setTitleTTFForState does, with a bitmap font instead of a system
// font.
void ControlButton::setTitleBMFontForState(const std::string& fntFile, int state) {
    setTitleLabelForState(
        Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO), state);
}

const std::string& ControlButton::getTitleBMFontForState(int state) {
    Label* label = labelForState(state);
    return label ? label->getBMFontFilePath() : kNoName;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(int state) {
    if (ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(state)) return sprite;
    return _backgroundSpriteDispatchTable.at(ControlState::Normal);
}

// Works like setTitleLabelForState: null is ignored, an earlier sprite leaves the children, and
// the new one stays hidden until a layout picks it.
void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, int state) {
    if (!sprite) return;
    Size oldPreferredSize = _preferredSize;
    if (ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(state)) {
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(state);
    }
    _backgroundSpriteDispatchTable.insert(state, sprite);
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(sprite);

    // A sprite stored after setPreferredSize was called has missed the loop there, so it receives
    // the size here.
    if (_preferredSize.width != 0 || _preferredSize.height != 0) {
        // The sprite only resizes on a change: a size one larger first makes the real one a change.
        if (oldPreferredSize.equalsWithin(_preferredSize))
            sprite->setPreferredSize(Size(oldPreferredSize.width + 1, oldPreferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, int state) {
    setBackgroundSpriteForState(ui::Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// Hides the old pair, picks the new one for the state, sizes the background from the title, sizes
// the button from both, then centres and shows them. The base class calls this from its setters,
// so it may run several times for one change and must give the same result each time.
void ControlButton::needsLayout() {
    if (!_parentInited) return;
    // The old pair has to be hidden before the pointers move on, or it would stay visible behind
    // the new one.
    if (_titleLabel) _titleLabel->setVisible(false);
    if (_backgroundSprite) _backgroundSprite->setVisible(false);

    // The stored anchor goes to the label of the previous layout; a newly selected one keeps its own.
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    setTitleLabel(getTitleLabelForState(_state));

    // Taken from the old content size and so only provisional; it puts both boxes around one point
    // for the union below.
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        auto* label = dynamic_cast<LabelProtocol*>(_titleLabel);
        // States without a label of their own share one node, so its text and colour are written
        // again at each layout. An empty title leaves the node's own text alone.
        if (label && !_currentTitle.empty()) label->setString(_currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite) _backgroundSprite->setPosition(centre);

    Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        // With the default margins of 8 and 2, a title of 50 by 20 gives a background of 66 by 24.
        if (_doesAdjustBackgroundImage) {
            _backgroundSprite->setContentSize(
                Size(titleSize.width + 2.0f * _marginH, titleSize.height + 2.0f * _marginV));
        } else {
            Size preferred = _backgroundSprite->getPreferredSize();
            // A side without a preferred length follows the title: a preferred (100, 0) with a
            // title of 50 by 20 gives 100 by 20.
            if (preferred.width <= 0) preferred.width = titleSize.width;
            if (preferred.height <= 0) preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }

    Rect rectTitle = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    Rect rectBackground = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // With both anchored at their middle, the union is the larger width by the larger height: 50
    // by 20 inside 66 by 24 gives 66 by 24. A label anchored elsewhere sticks out and widens the
    // button.
    setContentSize(ControlCommon::rectUnion(rectTitle, rectBackground).size);

    // The new content size has moved the centre, so both are placed a second time.
    const Vec2 newCentre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

// Each handler holds the button: changing the highlight may let it go (see setHighlighted), and the
// actions sent may remove it. A button gone meanwhile sends nothing more.
bool ControlButton::handleTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    CallbackGuard guard(this);
    _isPushed = true;
    setHighlighted(true);
    if (guard.isGone()) return false;
    sendActionsForControlEvents(ControlEvent::TouchDown);
    return true;
}

void ControlButton::handleTouchMoved(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    // A button disabled or selected during the press loses its highlight and sends no drag events.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    // The highlight doubles as the memory of whether the touch was inside last time. After a
    // press, moves that go inside, outside, outside, inside send DragInside, DragExit,
    // DragOutside, DragEnter.
    bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        if (!guard.isGone()) sendActionsForControlEvents(ControlEvent::DragEnter);
    } else if (inside) {
        sendActionsForControlEvents(ControlEvent::DragInside);
    } else if (isHighlighted()) {
        setHighlighted(false);
        if (!guard.isGone()) sendActionsForControlEvents(ControlEvent::DragExit);
    } else {
        sendActionsForControlEvents(ControlEvent::DragOutside);
    }
}

void ControlButton::handleTouchEnded(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    // The press and the highlight are cleared before the event goes out, so the actions see a
    // button at rest.
    _isPushed = false;
    setHighlighted(false);
    if (guard.isGone()) return;
    sendActionsForControlEvents(isTouchInside(touch) ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

// The position is not looked at: a cancelled touch counts as neither inside nor outside.
void ControlButton::handleTouchCancelled(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    _isPushed = false;
    setHighlighted(false);
    if (guard.isGone()) return;
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

// Reaches the nodes of the hidden states as well, so a change of state brings no jump in opacity.
void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

// The backgrounds keep this colour, but the current title has it only until the next layout, which
// applies the state's title colour again.
void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

}  // namespace extension
}  // namespace bolt
