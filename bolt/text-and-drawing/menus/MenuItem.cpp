/*
 * Implements the items a menu highlights and activates: a plain one with a callback, one that
 * shows a label node, and one that builds its label from text and a font. Each kind builds on the
 * one before, so activation ends in MenuItem::activate, which runs the callback and then tells the
 * script engine. The label kind adds zooming, a disabled colour and a content size copied from the
 * label. That size is the area a menu tests touches against, so the methods that change the label
 * refresh it.
 */
#include "bolt/text-and-drawing/menus/MenuItem.h"

#include <cstdio>
#include <new>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/LabelProtocol.h"

namespace bolt {

// ---- MenuItem ----

MenuItem* MenuItem::create() {
    return create(MenuCallback());
}

MenuItem* MenuItem::create(const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItem();
    if (item && item->initWithHandler(callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

// An empty callback is accepted, as activate tests it before the call.
bool MenuItem::initWithHandler(const MenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<MenuItem | tag = %d>", getTag());
    return text;
}

void MenuItem::activate() {
    if (!_enabled) return;
    // The callback may remove the item (and drop the last reference to it); the script event after
    // it still needs a live item.
    retain();
    if (_callback) _callback(this);
    // The script event goes out after the callback, and only for an item with a script type while
    // an engine is set. The data lives on the stack, so it is valid only during the call.
    if (getScriptType() != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
            ScriptObjectData data{this, nullptr};
            ScriptEngineEvent event{kScriptEventMenuItem, &data};
            engine->sendScriptEvent(&event);
        }
    }
    release();
}

void MenuItem::selected() {
    _selected = true;
}

void MenuItem::unselected() {
    _selected = false;
}

// The box in the parent's coordinates, without scale or rotation. A 100 x 40 item anchored at its
// middle and placed at (200, 100) gives an origin of (150, 80).
Rect MenuItem::rect() const {
    const Size& size = getContentSize();
    const Vec2& anchor = getAnchorPoint();
    const Vec2& position = getPosition();
    return Rect(position.x - size.width * anchor.x, position.y - size.height * anchor.y, size.width,
                size.height);
}

// ---- MenuItemLabel ----

MenuItemLabel* MenuItemLabel::create(Node* label) {
    return create(label, MenuCallback());
}

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemLabel();
    if (item && item->initWithLabelNode(label, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemLabel::initWithLabelNode(Node* label, const MenuCallback& callback) {
    initWithHandler(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B(255, 255, 255);
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Drops the label through the same link bookkeeping that setLabel used to take it.
MenuItemLabel::~MenuItemLabel() {
    HoldLinks::replace(this, _label, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
}

// A refused label leaves the old one in place.
void MenuItemLabel::setLabel(Node* label) {
    if (label == _label.get()) return;
    // The item shows its label as a child: one that contains the item (an ancestor of it) would
    // contain itself. A cycle through a link that only keeps is warned of by addChild.
    if (label && HoldLinks::refuseContainment(this, label, "MenuItemLabel::setLabel")) return;
    if (label) {
        // With its anchor at the lower left, the label fills the item's box exactly once the item
        // has taken over its size.
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    // The old label is taken out of the children while _label still points to it; the link is
    // switched afterwards.
    if (_label) removeChild(_label.get(), true);
    HoldLinks::replace(this, _label, label, HoldLinks::Link::Contains);
}

void MenuItemLabel::setString(const std::string& text) {
    if (!_label) return;
    // A label node without the text interface keeps its content, and only the size is read again.
    if (auto* protocol = dynamic_cast<LabelProtocol*>(_label.get())) protocol->setString(text);
    setContentSize(_label->getContentSize());
}

// Unselecting has just started the zoom back. It is cut short and the scale set at once, so the
// callback sees the item at its normal size. Any other action running on the item stops too.
void MenuItemLabel::activate() {
    if (!_enabled) return;
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

// The scale is stored only when no zoom is running. If an item of scale 1 is selected again while
// shrinking at 1.1, the target stays 1.2; storing 1.1 would make it 1.32, and the item would grow
// with each quick tap.
void MenuItemLabel::selected() {
    if (!_enabled) return;
    MenuItem::selected();
    if (getActionByTag(kZoomActionTag)) {
        // A second selection zooms again from the stored scale, not from the zoomed one.
        stopActionByTag(kZoomActionTag);
    } else {
        _originalScale = getScale();
    }
    Action* zoom = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected() {
    if (!_enabled) return;
    MenuItem::unselected();
    // The zoom in must stop first, or both actions would set the scale. The zoom back carries the
    // same tag, which is how selected notices that it is still running.
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(0.1f, _originalScale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

// Colours change only on a real switch. Disabling twice would otherwise save the disabled colour
// as the backup and lose the true one. The base call comes last because the comparison needs the
// old value.
void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        if (!enabled) {
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemFont ----

namespace {
// Shared defaults that initWithText copies into each new item. Changing them does not affect items
// that already exist.
int g_menuItemFontSize = 32;
std::string g_menuItemFontName = "Marker Felt";
}  // namespace

void MenuItemFont::setFontSize(int size) {
    g_menuItemFontSize = size;
}
int MenuItemFont::getFontSize() {
    return g_menuItemFontSize;
}
void MenuItemFont::setFontName(const std::string& name) {
    g_menuItemFontName = name;
}
const std::string& MenuItemFont::getFontName() {
    return g_menuItemFontName;
}

MenuItemFont* MenuItemFont::create(const std::string& text) {
    return create(text, MenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& text, const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemFont();
    if (item && item->initWithText(text, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemFont::initWithText(const std::string& text, const MenuCallback& callback) {
    _fontName = g_menuItemFontName;
    _fontSize = g_menuItemFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize),
                                               Size(0.0f, 0.0f), TextHAlignment::LEFT, TextVAlignment::TOP);
    return initWithLabelNode(label, callback);
}

// Changes this item only and leaves the shared default alone. The content size is copied again so
// that the touch area follows the new text size. If the label is not a Label, just the stored
// number changes.
void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    if (auto* label = dynamic_cast<Label*>(_label.get())) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label.get())) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

}  // namespace bolt
