#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefVector.h"
#include "bolt/ui/scroll/ScrollView.h"

namespace bolt {
namespace ui {

// A scroll view whose children are items stacked in one column (vertical) or one row (horizontal)
// with a fixed margin between neighbours. The list keeps its own ordered items, gives each a linear
// layout parameter carrying the list's alignment and margin, lets the inner container's linear
// manager place them, sizes the inner container to their sum, and reports which item a touch
// started or ended on. Changes within a frame cost one refresh, at the next layout pass.
class ListView : public ScrollView {
public:
    enum class ItemAlign : int32_t {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_HCENTER = 2,
        ALIGN_TOP = 3,
        ALIGN_BOTTOM = 4,
        ALIGN_VCENTER = 5,
    };
    enum class EventType : int32_t { ITEM_PRESSED = 0, ITEM_RELEASED = 1 };
    using ListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    // For the object factory, under "ListView".
    static Ref* createInstance();

    ~ListView() override;
    std::string getDescription() const override;
    bool init() override;

    // ---- items ----
    // The template the default-item operations clone; null is ignored, and so is (with a warning) a
    // widget that contains this view: an ancestor, or through other links that draw it. Its clones
    // would each hold a copy of the view with every item before them.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    void pushBackDefaultItem();
    // An index outside 0..item count is brought to the nearest end.
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 when the widget is null or not an item.
    ssize_t getIndex(Widget* item) const;

    // ---- appearance ----
    void setGravity(ItemAlign gravity);
    ItemAlign getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // Values outside NONE..BOTH are ignored.
    void setDirection(ScrollAxis direction) override;

    // ---- layout ----
    void requestRefreshView() { _refreshViewDirty = true; }
    void refreshView();
    void doLayout() override;
    void forceDoLayout() override;

    // ---- selection ----
    // Scroll events are still reached through ScrollView::addEventListener.
    void addEventListener(const ListViewCallback& callback);
    using ScrollView::addEventListener;
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // ---- children: kept in step with the items ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) override;

protected:
    ListView();

    void handleSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    // An item that left the inner container by another path (its own removeFromParent) is no
    // longer listed.
    void onInnerChildRemoved(Node* child) override;

    void prepareItemParameter(Widget* item);
    void fitInnerToItems();
    void fireSelectionEvent(TouchEventType type);

    Widget* _model = nullptr;  // retained
    Vector<Widget*> _items;
    ItemAlign _gravity = ItemAlign::ALIGN_VCENTER;
    float _itemsMargin = 0.0f;
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ListViewCallback _listViewEventListener;
};

}  // namespace ui
}  // namespace bolt
