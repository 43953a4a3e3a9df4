#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/Value.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"

namespace bolt {

class Touch;

// A layer of menu items: one touch at a time, the item under the finger is highlighted while the
// finger stays on it and lifting the finger activates the highlighted one.
class Menu : public Layer {
public:
    enum State { WAITING = 0, TRACKING_TOUCH = 1 };

    static Menu* create();
    // The items up to the terminating null, in order.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);

    bool init() override;
    bool initWithItems(const std::vector<MenuItem*>& items);

    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // The number of items in each row, top row first.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // The number of items in each column, left column first.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    int getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu() = default;
    MenuItem* findItemUnderTouch(Touch* touch);

    bool _enabled = false;
    int _state = WAITING;
    MenuItem* _selectedItem = nullptr;  // a child, so not retained
};

}  // namespace bolt
