#include "bolt/ui/scroll/ListView.h"

#include <algorithm>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/ui/layouts/LayoutParameter.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create list views by class name.
const ObjectFactory::TypeInfo kListViewTypeInfo("ListView", &ListView::createInstance);

}  // namespace

ListView::ListView() {
    setTouchEnabled(true);
}

ListView::~ListView() {
    _items.clear();
    HoldLinks::replace(this, _model, static_cast<Widget*>(nullptr), HoldLinks::Link::Contains);
}

ListView* ListView::create() {
    auto* view = new (std::nothrow) ListView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ListView::createInstance() {
    return create();
}

std::string ListView::getDescription() const {
    return "ListView";
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setLayoutType(ArrangeKind::VERTICAL);
    return true;
}

// ---- items ----

void ListView::setItemModel(Widget* model) {
    if (!model || model == _model) return;
    // The view clones its model into its items: one that contains the view (an ancestor of it)
    // would give each new item a copy of the view with all the items before it.
    HoldLinks::take(this, _model, model, HoldLinks::Link::Contains, "ListView::setItemModel");
}

void ListView::pushBackDefaultItem() {
    if (!_model) return;
    Widget* item = _model->clone();
    if (!item) return;
    prepareItemParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertDefaultItem(ssize_t index) {
    if (!_model) return;
    Widget* item = _model->clone();
    if (!item) return;
    _items.insert(std::clamp<ssize_t>(index, 0, _items.size()), item);
    ScrollView::addChild(item);
    prepareItemParameter(item);
    _refreshViewDirty = true;
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) return;
    if (item->getParent()) {
        BOLT_LOG_WARN("ListView::pushBackCustomItem: the item already has a parent");
        return;
    }
    prepareItemParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!item) return;
    // Listed but never added, an item would stay in the list while shown elsewhere.
    if (item->getParent()) {
        BOLT_LOG_WARN("ListView::insertCustomItem: the item already has a parent");
        return;
    }
    _items.insert(std::clamp<ssize_t>(index, 0, _items.size()), item);
    ScrollView::addChild(item);
    prepareItemParameter(item);
    _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) return;
    // The item may hold the last reference to the list (a screen that keeps its reader, whose
    // owner is the list): the list outlives the call.
    LifecycleHold hold(this);
    removeChild(item, true);
    _refreshViewDirty = true;
}

void ListView::removeLastItem() {
    removeItem(_items.size() - 1);
}

void ListView::removeAllItems() {
    removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const {
    if (!item) return -1;
    return _items.getIndex(item);
}

// ---- appearance ----

void ListView::setGravity(ItemAlign gravity) {
    if (_gravity == gravity) return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(ScrollAxis direction) {
    switch (direction) {
        case ScrollAxis::VERTICAL:
            setLayoutType(ArrangeKind::VERTICAL);
            break;
        case ScrollAxis::HORIZONTAL:
            setLayoutType(ArrangeKind::HORIZONTAL);
            break;
        case ScrollAxis::NONE:
        case ScrollAxis::BOTH:
            break;
        default:
            return;
    }
    ScrollView::setDirection(direction);
}

void ListView::prepareItemParameter(Widget* item) {
    if (!item) return;
    LayoutParameter* current = item->getLayoutParameter();
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(current);
    // Only the linear kind is read by the inner container's manager: an item with none (or with
    // another kind) gets a new linear parameter that becomes its current one.
    const bool isNew = parameter == nullptr;
    if (isNew) parameter = LinearLayoutParameter::create();
    if (!parameter) return;
    const ssize_t index = getIndex(item);
    using Gravity = LinearLayoutParameter::GravityKind;
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            switch (_gravity) {
                case ItemAlign::ALIGN_LEFT:
                    parameter->setGravity(Gravity::LEFT);
                    break;
                case ItemAlign::ALIGN_RIGHT:
                    parameter->setGravity(Gravity::RIGHT);
                    break;
                case ItemAlign::ALIGN_HCENTER:
                    parameter->setGravity(Gravity::CENTER_HORIZONTAL);
                    break;
                default:
                    break;
            }
            parameter->setMargin(index == 0 ? Margin::ZERO : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
            break;
        case ScrollAxis::HORIZONTAL:
            switch (_gravity) {
                case ItemAlign::ALIGN_TOP:
                    parameter->setGravity(Gravity::TOP);
                    break;
                case ItemAlign::ALIGN_BOTTOM:
                    parameter->setGravity(Gravity::BOTTOM);
                    break;
                case ItemAlign::ALIGN_VCENTER:
                    parameter->setGravity(Gravity::CENTER_VERTICAL);
                    break;
                default:
                    break;
            }
            parameter->setMargin(index == 0 ? Margin::ZERO : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
            break;
        default:
            break;
    }
    if (isNew) item->setLayoutParameter(parameter);
}

// ---- layout ----

void ListView::refreshView() {
    const ssize_t count = _items.size();
    for (ssize_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        item->setLocalZOrder(static_cast<int>(i));
        prepareItemParameter(item);
    }
    fitInnerToItems();
    // Margins and gravities changed even when the container's size did not.
    if (_innerContainer) _innerContainer->requestDoLayout();
}

void ListView::fitInnerToItems() {
    const ssize_t count = _items.size();
    const float gaps = _itemsMargin * static_cast<float>(std::max<ssize_t>(count - 1, 0));
    float total = gaps;
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            for (Widget* item : _items) total += item->getContentSize().height;
            setInnerContainerSize(Size(_contentSize.width, total));
            break;
        case ScrollAxis::HORIZONTAL:
            for (Widget* item : _items) total += item->getContentSize().width;
            setInnerContainerSize(Size(total, _contentSize.height));
            break;
        default:
            break;
    }
}

void ListView::doLayout() {
    ScrollView::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::forceDoLayout() {
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
    if (_innerContainer) _innerContainer->forceDoLayout();
}

void ListView::handleSizeChanged() {
    ScrollView::handleSizeChanged();
    _refreshViewDirty = true;
}

// ---- children ----

void ListView::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    // Only a child that the container took becomes an item.
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget && widget->getParent() == _innerContainer.get() && !_items.contains(widget)) _items.pushBack(widget);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget && widget->getParent() == _innerContainer.get() && !_items.contains(widget)) _items.pushBack(widget);
}

void ListView::removeChild(Node* child, bool cleanup) {
    LifecycleHold hold(this);  // as in removeItem
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Kept alive until the container has let it go.
        widget->retain();
        _items.eraseObject(widget);
        ScrollView::removeChild(child, cleanup);
        widget->release();
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::onInnerChildRemoved(Node* child) {
    // The container holds the child for the call: letting go of it here frees nothing.
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.eraseObject(widget);
}

void ListView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    LifecycleHold hold(this);  // as in removeItem
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

// ---- selection ----

void ListView::addEventListener(const ListViewCallback& callback) {
    _listViewEventListener = callback;
}

void ListView::interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) {
    // The scroll events may take the list or the touched item away; the sender is held by its own
    // touch handler, and asked whether it is still there.
    CallbackGuard guard(this);
    ScrollView::interceptTouchFromChild(type, sender, touch);
    if (guard.isGone()) return;
    if (type == TouchEventType::MOVED || !sender || sender->isGoneDuringCallbacks()) return;
    Widget* walker = sender;
    while (walker) {
        Node* parent = walker->getParent();
        if (parent && parent == _innerContainer.get()) {
            _curSelectedIndex = getIndex(walker);
            break;
        }
        walker = dynamic_cast<Widget*>(parent);
    }
    if (sender->isHighlighted()) fireSelectionEvent(type);
}

void ListView::fireSelectionEvent(TouchEventType type) {
    const EventType kind = type == TouchEventType::BEGAN ? EventType::ITEM_PRESSED : EventType::ITEM_RELEASED;
    // Copies: a callback may replace itself.
    const ListViewCallback listener = _listViewEventListener;
    const EventCallback callback = _eventCallback;
    callOut([&] {
        if (listener) listener(this, kind);
        if (callback) callback(this, static_cast<int>(kind));
    });
}

// ---- cloning ----

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copyOwnProperties(Widget* model) {
    auto* view = dynamic_cast<ListView*>(model);
    if (!view) return;
    ScrollView::copyOwnProperties(model);
    setItemModel(view->_model);
    setItemsMargin(view->_itemsMargin);
    setGravity(view->_gravity);
    _listViewEventListener = view->_listViewEventListener;
}

void ListView::cloneChildWidgets(Widget* model) {
    auto* view = dynamic_cast<ListView*>(model);
    if (!view) {
        ScrollView::cloneChildWidgets(model);
        return;
    }
    // Over a retained copy: cloning runs user code (copyOwnProperties of item classes).
    const Vector<Widget*> items = view->_items;
    for (Widget* item : items) {
        Widget* made = item->clone();
        if (!made) continue;
        prepareItemParameter(made);
        addChild(made);
        _refreshViewDirty = true;
    }
}

}  // namespace ui
}  // namespace bolt
