/*
 * Turns single touches into item highlighting and activation, and lays the items out on request. A
 * touch that begins on an enabled, visible item moves the menu from WAITING to TRACKING_TOUCH.
 * Moves then shift the highlight, and an end or a cancel returns the menu to WAITING. The touch
 * handlers share _state and _selectedItem, and the methods that remove children or leave the scene
 * reset what would go stale. The align methods place the children present at the time of the call,
 * so they have to be called again after children are added or resized.
 */
#include "bolt/text-and-drawing/menus/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/math/NumberCast.h"

namespace bolt {

Menu* Menu::create() {
    return createWithArray(std::vector<MenuItem*>());
}

// Reads pointers until the first null, so the argument list must end with one. A null first
// argument gives an empty menu.
Menu* Menu::create(MenuItem* item, ...) {
    std::vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    for (MenuItem* next = item; next; next = va_arg(args, MenuItem*)) items.push_back(next);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    std::vector<MenuItem*> list;
    for (ssize_t i = 0; i < items.size(); ++i) list.push_back(items.at(i));
    return createWithArray(list);
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu && menu->initWithItems(items)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

bool Menu::init() {
    return initWithItems(std::vector<MenuItem*>());
}

// The factories and init all end up here, so this is the one place where the layer, the items and
// the touch listener are set up.
bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;

    // With the anchor point ignored, the position sets the menu's lower left corner, here the
    // middle of the window. An item at (0, 0) therefore appears at the window's centre, which the
    // align methods count on.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size size = Director::getInstance()->getWinSize();
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    // The counter advances for null entries too, so an item's z order equals its index in the
    // list: {a, null, b} gives 0 and 2.
    int z = 0;
    for (MenuItem* item : items) {
        if (item) addChild(item, z);
        ++z;
    }
    _selectedItem = nullptr;
    _state = WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // Through the virtual slots, so that a subclass overriding one changes the menu's behaviour.
    auto* listener = EventListenerTouchOneByOne::create();
    // Once handleTouchBegan has accepted a touch, listeners further down the order no longer
    // receive it.
    listener->setSwallowTouches(true);
    listener->onTouchBegin = [this](Touch* touch, Event* event) { return handleTouchBegan(touch, event); };
    listener->onTouchMove = [this](Touch* touch, Event* event) { handleTouchMoved(touch, event); };
    listener->onTouchEnd = [this](Touch* touch, Event* event) { handleTouchEnded(touch, event); };
    listener->onTouchCancel = [this](Touch* touch, Event* event) { handleTouchCancelled(touch, event); };
    // A menu made while the director has no dispatcher takes no touches, like any node.
    if (EventDispatcher* dispatcher = getEventDispatcher())
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Menu | Tag = %d>", getTag());
    return text;
}

void Menu::addChild(Node* child) {
    Layer::addChild(child);
}
void Menu::addChild(Node* child, int localZOrder) {
    Layer::addChild(child, localZOrder);
}
void Menu::addChild(Node* child, int localZOrder, int tag) {
    Layer::addChild(child, localZOrder, tag);
}
void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    Layer::addChild(child, localZOrder, name);
}

// The pointer is cleared before the removal, which may destroy the item. The state is left alone,
// so a touch in progress goes on and a later move can highlight another item.
void Menu::removeChild(Node* child, bool cleanup) {
    if (child && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    // The selected item goes with the others; the pointer must not outlive it.
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter() {
    Layer::onEnter();
}

// A menu that leaves the scene in the middle of a touch must go back to WAITING. Otherwise
// handleTouchBegan would refuse every touch after the menu returns.
void Menu::onExit() {
    if (_state == TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = WAITING;
    }
    Layer::onExit();
}

// Walks the children from the last to the first, so where items overlap the later one wins.
// Children that are not menu items are passed over by the cast, so decorations can be added
// without catching touches.
MenuItem* Menu::findItemUnderTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    const std::vector<Node*>& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // The touch is converted into the item's own space, so the item's scale and rotation are
        // already accounted for and the plain content size is the right box. Points on the edges
        // count as inside.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height)
            return item;
    }
    return nullptr;
}

// Returning false leaves the touch to other listeners. Because the state must be WAITING, a second
// finger is refused while the first is being tracked.
bool Menu::handleTouchBegan(Touch* touch, Event*) {
    if (_state != WAITING || !isVisible() || !_enabled) return false;
    // A node's visible flag says nothing about its ancestors, so a menu inside a hidden parent has
    // to look up the whole chain.
    for (Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    _selectedItem = findItemUnderTouch(touch);
    if (!_selectedItem) return false;
    _state = TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

// The old item is unselected before the new one is selected, so two are never highlighted at once.
// Sliding off all items leaves null here, and lifting the finger then activates nothing.
void Menu::handleTouchMoved(Touch* touch, Event*) {
    MenuItem* current = findItemUnderTouch(touch);
    if (current == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem) _selectedItem->selected();
}

void Menu::handleTouchEnded(Touch*, Event*) {
    // The activation may remove the menu, the item or both; both stay alive until we are done.
    retain();
    // Held in a local variable because the activation may remove children, which clears
    // _selectedItem.
    MenuItem* item = _selectedItem;
    if (item) {
        item->retain();
        // Unselected before the activation: a label item ignores unselected once it is disabled,
        // and the callback may disable it.
        item->unselected();
        item->activate();
        item->release();
    }
    // Set after the activation, so a touch that begins while the callback runs is refused.
    _state = WAITING;
    release();
}

// Takes the highlight away without activating. The menu is retained because unselected is virtual
// and could lead to its release.
void Menu::handleTouchCancelled(Touch*, Event*) {
    retain();
    if (_selectedItem) _selectedItem->unselected();
    _state = WAITING;
    release();
}

// ---- alignment ----

void Menu::alignItemsVertically() {
    alignItemsVerticallyWithPadding(5.0f);
}

// Stacks the children around y = 0, the first on top. Starting at minus one padding cancels the
// one added after the last child. Heights 20 and 30 with padding 5 give a total of 55, so y starts
// at 27.5 and the centres land at 17.5 and -12.5. This assumes items anchored at their middle.
void Menu::alignItemsVerticallyWithPadding(float padding) {
    float total = -padding;
    for (Node* child : getChildren()) total += child->getContentSize().height * child->getScaleY() + padding;
    float y = total * 0.5f;
    for (Node* child : getChildren()) {
        const float height = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.0f, y - height * 0.5f);
        y -= height + padding;
    }
}

void Menu::alignItemsHorizontally() {
    alignItemsHorizontallyWithPadding(5.0f);
}

// The same method from left to right. Widths 40 and 60 with padding 10 give a total of 110, so x
// starts at -55 and the centres land at -35 and 25.
void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float total = -padding;
    for (Node* child : getChildren()) total += child->getContentSize().width * child->getScaleX() + padding;
    float x = total * -0.5f;
    for (Node* child : getChildren()) {
        const float width = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + width * 0.5f, 0.0f);
        x += width + padding;
    }
}

namespace {

// Counts below 1 are taken as 1, so every item lands somewhere and no pass stalls on a row that
// can never fill up.
int menuGridCount(const ValueVector& sizes, std::size_t index) {
    // The index must be below the size of the list; the callers test that first.
    return std::max(1, sizes[index].asInt());
}

// The larger of the two, a size that is not a number ignored, truncated to a whole number.
unsigned int menuGridGrow(unsigned int current, float size) {
    if (std::isnan(size)) return current;
    const float larger = std::max(static_cast<float>(current), size);
    return larger <= 0.0f ? 0u : clampToInteger<unsigned int>(larger);
}

}  // namespace

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    // Children beyond what the sizes cover keep their positions.
    if (rows.empty()) return;
    // Sums of sizes in 64 bits: a script's item sizes and counts may reach the limits of an int.
    std::int64_t height = -5;
    std::size_t row = 0;
    unsigned int rowHeight = 0;
    int count = 0;
    for (Node* child : getChildren()) {
        if (row >= rows.size()) break;
        const int n = menuGridCount(rows, row);
        rowHeight = menuGridGrow(rowHeight, child->getContentSize().height);
        if (++count >= n) {
            height += static_cast<std::int64_t>(rowHeight) + 5;
            count = 0;
            rowHeight = 0;
            ++row;
        }
    }
    if (count > 0) height += static_cast<std::int64_t>(rowHeight) + 5;  // an unfinished last row

    const Size win = Director::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    int n = 0;
    count = 0;
    float y = static_cast<float>(height / 2);
    float x = 0.0f;
    float w = 0.0f;
    for (Node* child : getChildren()) {
        // A zero n marks the start of a row. A row of n items splits the window into n + 1 equal
        // parts: with width 480 and two items, w is 160 and the items land at -80 and 80 after the
        // shift by half the window.
        if (n == 0) {
            if (row >= rows.size()) break;
            n = menuGridCount(rows, row);
            w = win.width / (static_cast<float>(n) + 1.0f);
            x = w;
        }
        rowHeight = menuGridGrow(rowHeight, child->getContentSize().height);
        // Subtracting half the item's own height lines up the tops of the items in a row, whatever
        // their sizes.
        child->setPosition(x - win.width / 2, y - child->getContentSize().height / 2);
        x += w;
        if (++count >= n) {
            y -= static_cast<float>(rowHeight) + 5.0f;
            n = 0;
            count = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    if (columns.empty()) return;
    // Widths and heights are stored per column, because the second pass needs the widest item of a
    // column before it places the first one.
    std::vector<unsigned int> columnWidths;
    std::vector<std::int64_t> columnHeights;
    std::int64_t width = -10;
    std::int64_t columnHeight = -5;
    std::size_t column = 0;
    unsigned int columnWidth = 0;
    int count = 0;
    for (Node* child : getChildren()) {
        if (column >= columns.size()) break;
        const int n = menuGridCount(columns, column);
        columnWidth = menuGridGrow(columnWidth, child->getContentSize().width);
        columnHeight += clampToInteger<int>(child->getContentSize().height + 5);  // each within an int
        if (++count >= n) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<std::int64_t>(columnWidth) + 10;
            count = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // Recorded as well, because the second pass stops at the number of stored columns and would
    // otherwise leave these items where they are.
    if (count > 0) {  // an unfinished last column
        columnWidths.push_back(columnWidth);
        columnHeights.push_back(columnHeight);
        width += static_cast<std::int64_t>(columnWidth) + 10;
    }

    const Size win = Director::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    int n = 0;
    count = 0;
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    for (Node* child : getChildren()) {
        if (n == 0) {
            // At most one entry is stored per requested column, so an index that passes this test
            // is valid for columns and columnHeights too.
            if (column >= columnWidths.size()) break;
            n = menuGridCount(columns, column);
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = menuGridGrow(columnWidth, child->getContentSize().width);
        // Centres each item on its column. Widths 40 and 60 in a single column give a total width
        // of 60, so x is -30 and both items are placed at 0.
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - win.height / 2);
        y -= child->getContentSize().height + 10;
        if (++count >= n) {
            x += static_cast<float>(columnWidth) + 5.0f;
            n = 0;
            count = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

}  // namespace bolt
