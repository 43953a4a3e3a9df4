#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class Label;
class SpriteFrame;

using MenuCallback = std::function<void(Ref*)>;

// A child of a menu: the menu selects, unselects and activates it as the finger moves.
class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    bool initWithHandler(const MenuCallback& callback);

    std::string getDescription() const override;

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    Rect rect() const;
    void setCallback(const MenuCallback& callback) { _callback = callback; }

protected:
    MenuItem() = default;

    bool _selected = false;
    bool _enabled = false;
    MenuCallback _callback;
};

// Shows a label; zooms while selected and greys out while disabled.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const MenuCallback& callback);

    ~MenuItemLabel() override;

    bool initWithLabelNode(Node* label, const MenuCallback& callback);

    void setString(const std::string& text);
    Node* getLabel() const { return _label.get(); }
    // Refused, with a warning, for a node that contains the item (an ancestor of it, or through
    // other links that draw it): the item holds its label even once it is no longer its child.
    void setLabel(Node* label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    static constexpr int kZoomActionTag = static_cast<int>(0xC0C05002u);

protected:
    MenuItemLabel() = default;

    Color3B _colorBackup{255, 255, 255};
    float _originalScale = 1.0f;
    Color3B _disabledColor{126, 126, 126};
    // Owned, and listed in HoldLinks: a script that removes the item's children takes the label off
    // the item (it is no longer drawn) without freeing it under the item.
    RefPtr<Node> _label;
};

// Only a type name that scripts know.
class MenuItemAtlasFont : public MenuItemLabel {
protected:
    MenuItemAtlasFont() = default;
};

// A label item made from text in a system font.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& text);
    static MenuItemFont* create(const std::string& text, const MenuCallback& callback);

    bool initWithText(const std::string& text, const MenuCallback& callback);

    // Class-wide defaults for the items made afterwards.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont() = default;

    int _fontSize = 0;
    std::string _fontName;
};

// Three images for the normal, selected and disabled looks.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    ~MenuItemSprite() override;

    bool initWithImages(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    Node* getNormalImage() const { return _normalImage.get(); }
    Node* getSelectedImage() const { return _selectedImage.get(); }
    Node* getDisabledImage() const { return _disabledImage.get(); }
    // Each refused, with a warning, for a node that contains the item, as the label of a label item.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    virtual void refreshImageVisibility();

    // Tags of the image children.
    static constexpr int kNormalTag = 1;
    static constexpr int kSelectedTag = 2;
    static constexpr int kDisabledTag = 3;

protected:
    MenuItemSprite() = default;
    void replaceImage(RefPtr<Node>& slot, Node* image, int tag);

    // Owned and listed, as the label of a label item: an image a removal takes stays alive and
    // undrawn.
    RefPtr<Node> _normalImage;
    RefPtr<Node> _selectedImage;
    RefPtr<Node> _disabledImage;
};

// A sprite item built from image files.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normal, const std::string& selected);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, const MenuCallback& callback);

    bool init() override;
    bool initWithImageFiles(const std::string& normal, const std::string& selected,
                            const std::string& disabled, const MenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
};

// Cycles through its sub-items, one shown at a time, on each activation.
class MenuItemToggle : public MenuItem {
public:
    static constexpr unsigned int kNoSelection = 0xFFFFFFFFu;
    static constexpr int kShownItemTag = static_cast<int>(0xC0C05001u);

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);

    bool initWithFirstItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    // Items that are or hold this toggle are left out: the toggle would hold itself for ever.
    void setSubItems(const Vector<MenuItem*>& items);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }

    // An index outside the sub-items is ignored.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Null while no sub-item is shown.
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // The sub-items that are not shown are cleaned up with the toggle.
    void cleanup() override;

protected:
    MenuItemToggle() = default;
    ~MenuItemToggle() override;

    unsigned int _selectedIndex = kNoSelection;
    // Holds the item as a sub-item, with the hold listed among the strong links.
    void keepSubItem(MenuItem* item);

    Vector<MenuItem*> _subItems;
};

}  // namespace bolt
