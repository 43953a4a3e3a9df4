#include <new>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"

namespace bolt {

// ---- MenuItemSprite ----

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item && item->initWithImages(normal, selected, disabled, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled,
                                    const MenuCallback& callback) {
    initWithHandler(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

MenuItemSprite::~MenuItemSprite() {
    HoldLinks::replace(this, _normalImage, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
    HoldLinks::replace(this, _selectedImage, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
    HoldLinks::replace(this, _disabledImage, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image, int tag) {
    if (image == slot.get()) return;
    // The item shows its images as children: one that contains the item (an ancestor of it) would
    // contain itself. A cycle through a link that only keeps is warned of by addChild.
    if (image && HoldLinks::refuseContainment(this, image, "MenuItemSprite")) return;
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (slot) removeChild(slot.get(), true);
    HoldLinks::replace(this, slot, image, HoldLinks::Link::Contains);
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage.get()) return;
    replaceImage(_normalImage, image, kNormalTag);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    refreshImageVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // The normal image cannot also be the selected one: it is already a child.
    if (image && image == _normalImage.get()) return;
    replaceImage(_selectedImage, image, kSelectedTag);
    refreshImageVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image && image == _normalImage.get()) return;
    replaceImage(_disabledImage, image, kDisabledTag);
    refreshImageVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    if (!_normalImage) return;
    if (_disabledImage) _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!_normalImage) return;
    _normalImage->setVisible(true);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    refreshImageVisibility();
}

void MenuItemSprite::refreshImageVisibility() {
    if (_enabled || !_disabledImage) {
        if (_normalImage) _normalImage->setVisible(true);
        if (_selectedImage) _selectedImage->setVisible(false);
        if (_disabledImage) _disabledImage->setVisible(false);
    } else {
        if (_normalImage) _normalImage->setVisible(false);
        if (_selectedImage) _selectedImage->setVisible(false);
        _disabledImage->setVisible(true);
    }
}

// ---- MenuItemImage ----

MenuItemImage* MenuItemImage::create() {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item && item->init()) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected) {
    return create(normal, selected, std::string(), MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled) {
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const MenuCallback& callback) {
    return create(normal, selected, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item && item->initWithImageFiles(normal, selected, disabled, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemImage::init() {
    return initWithImageFiles(std::string(), std::string(), std::string(), MenuCallback());
}

bool MenuItemImage::initWithImageFiles(const std::string& normal, const std::string& selected,
                                       const std::string& disabled, const MenuCallback& callback) {
    // A file that cannot be loaded gives no sprite, so the item simply lacks that image.
    Node* normalSprite = normal.empty() ? nullptr : Sprite::create(normal);
    Node* selectedSprite = selected.empty() ? nullptr : Sprite::create(selected);
    Node* disabledSprite = disabled.empty() ? nullptr : Sprite::create(disabled);
    return initWithImages(normalSprite, selectedSprite, disabledSprite, callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    if (frame) setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    if (frame) setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    if (frame) setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ---- MenuItemToggle ----

namespace {

// Whether item is the toggle or contains it: as its ancestor, or as a toggle with it among its
// sub-items at any depth (the toggle shows its selected sub-item as a child). An item that only
// keeps the toggle (through a user object) is taken, with a warning. The toggle's hold on each
// sub-item is listed, so one bounded walk answers however the toggles share their items.
bool refusedAsSubItem(const MenuItem* item, const MenuItemToggle* toggle) {
    return !HoldLinks::mayTake(toggle, item, HoldLinks::Link::Contains, "MenuItemToggle");
}

}  // namespace

MenuItemToggle* MenuItemToggle::create() {
    return create(nullptr);
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    auto* toggle = new (std::nothrow) MenuItemToggle();
    if (toggle && toggle->initWithFirstItem(item)) {
        toggle->autorelease();
        return toggle;
    }
    delete toggle;
    return nullptr;
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback,
                                                   const Vector<MenuItem*>& items) {
    MenuItemToggle* toggle = create(nullptr);
    if (!toggle) return nullptr;
    toggle->setCallback(callback);
    toggle->setSubItems(items);
    toggle->setSelectedIndex(0);
    return toggle;
}

MenuItemToggle::~MenuItemToggle() {
    // No cleanup here: its handlers would run on a toggle already dying. The toggle's own cleanup
    // gave the sub-items theirs; one never cleaned up only loses the actions that keep it alive.
    for (MenuItem* item : _subItems) {
        HoldLinks::remove(this, item, HoldLinks::Link::Contains);
        if (!item->getParent() || item->getParent() == this) item->stopAllActions();
    }
}

void MenuItemToggle::cleanup() {
    LifecycleHold hold(this);
    MenuItem::cleanup();
    // The sub-items not shown are no children, so the walk over the children passed them by. A
    // held copy: their handlers may change the sub-items.
    const Vector<MenuItem*> items = _subItems;
    for (MenuItem* item : items) {
        if (!item->getParent() && _subItems.contains(item)) item->cleanup();
    }
}

void MenuItemToggle::keepSubItem(MenuItem* item) {
    HoldLinks::add(this, item, HoldLinks::Link::Contains);
    _subItems.pushBack(item);
}

bool MenuItemToggle::initWithFirstItem(MenuItem* item) {
    initWithHandler(MenuCallback());
    if (item && !refusedAsSubItem(item, this)) keepSubItem(item);
    _selectedIndex = kNoSelection;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (item && !refusedAsSubItem(item, this)) keepSubItem(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
    Vector<MenuItem*> kept;
    for (MenuItem* item : items) {
        if (item && !refusedAsSubItem(item, this)) kept.pushBack(item);
    }
    for (MenuItem* item : kept) HoldLinks::add(this, item, HoldLinks::Link::Contains);
    for (MenuItem* item : _subItems) HoldLinks::remove(this, item, HoldLinks::Link::Contains);
    _subItems = kept;  // the new items are held before the old ones go
}

void MenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index == _selectedIndex || _subItems.size() == 0) return;
    if (index >= static_cast<unsigned int>(_subItems.size())) return;
    _selectedIndex = index;
    // Without cleanup: the sub-item shown before keeps its actions and timers for its next turn.
    removeChildByTag(kShownItemTag, false);
    // The leaving item's exit handler may have shown another item or changed the sub-items.
    if (_selectedIndex != index || index >= static_cast<unsigned int>(_subItems.size())) return;
    // Held: its enter handler may change the sub-items too.
    const RefPtr<MenuItem> item(_subItems.at(index));
    addChild(item.get(), 0, kShownItemTag);
    const Size& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size())) return nullptr;
    return _subItems.at(_selectedIndex);
}

void MenuItemToggle::activate() {
    if (!_enabled) return;
    if (_subItems.size() > 0) {
        const unsigned int count = static_cast<unsigned int>(_subItems.size());
        // With no shown item yet the first activation shows the first one.
        const unsigned int next = _selectedIndex >= count ? 0 : (_selectedIndex + 1) % count;
        setSelectedIndex(next);
    }
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

}  // namespace bolt
