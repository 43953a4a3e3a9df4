// How the D-pad focus moves through a layout: linear layouts step through their children in
// child order (left/right for horizontal, up/down for vertical), a layout entered from outside
// hands the focus to its nearest (or farthest) child, and a layout with loop focus wraps around.

#include <cfloat>
#include <cmath>
#include <set>

#include "bolt/foundation/Log.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/layouts/LayoutParameter.h"

namespace bolt {
namespace ui {
namespace {

// Layouts that hand the focus back and forth (a child layout with nothing to focus inside a
// parent whose nearest child is that layout) would otherwise recurse for ever.
constexpr int kMaxFocusSearchDepth = 256;
// Shared by all layouts, since one search hops between parents and children and the limit has to
// cover the whole chain. It is a plain int, so the count holds only while searches run on one
// thread.
int g_focusSearchDepth = 0;

// Counts nested searches by scope: the destructor takes the step back on every return path, so the
// counter is 0 again when the outermost search ends. tooDeep() turns true at the 257th search
// alive at once.
struct FocusSearchDepth {
    FocusSearchDepth() { ++g_focusSearchDepth; }
    ~FocusSearchDepth() { --g_focusSearchDepth; }
    bool tooDeep() const { return g_focusSearchDepth > kMaxFocusSearchDepth; }
};

// Gives -1 for a null argument or a node that is not a direct child. The two stepping methods
// treat that result differently.
long indexOfChild(Node* parent, const Node* child) {
    if (!parent || !child) return -1;
    const std::vector<Node*>& children = parent->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i] == child) return static_cast<long>(i);
    }
    return -1;
}

bool isHorizontalMove(Widget::FocusDirection direction) {
    return direction == Widget::FocusDirection::FOCUS_LEFT ||
           direction == Widget::FocusDirection::FOCUS_RIGHT;
}

bool isVerticalMove(Widget::FocusDirection direction) {
    return direction == Widget::FocusDirection::FOCUS_UP || direction == Widget::FocusDirection::FOCUS_DOWN;
}

}  // namespace

// Plays two roles. A layout that is focused, or was marked by _isFocusPassing, is being entered
// and looks for a child to take the focus. Otherwise the call comes on behalf of a child, and the
// focus steps from current along the layout's direction. The layouts call one another through this
// method, setting the mark on the target just before the call.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    FocusSearchDepth depth;
    if (depth.tooDeep()) {
        BOLT_LOG_WARN("Layout: focus search goes round in circles; the focus stays where it is");
        return getCurrentFocusedWidget();
    }

    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // The mark is good for one call. Left set, it would make the next step from a child look
        // like another entry from outside.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            // A layout as the result means that no plain widget inside took the focus, so the
            // search is handed to the parent. Without a parent the layout itself is returned.
            if (dynamic_cast<Layout*>(widget) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        // A layout that does not pass focus to its children is not searched inside; the parent
        // takes over, marked as being entered.
        if (parent) {
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return this;
    }

    // A plain widget without the focus cannot be a starting point and comes straight back, as does
    // null. Layouts are let through unfocused because a nested layout gives itself as the starting
    // point.
    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current))) return current;
    switch (_layoutType) {
        case ArrangeKind::HORIZONTAL:
            switch (direction) {
                case FocusDirection::FOCUS_LEFT:
                    return getPreviousFocusedWidget(direction, current);
                case FocusDirection::FOCUS_RIGHT:
                    return getNextFocusedWidget(direction, current);
                case FocusDirection::FOCUS_UP:
                case FocusDirection::FOCUS_DOWN:
                    // Up and down cannot step between children that stand side by side, so the
                    // move has to leave this layout or fail.
                    return leaveSideways(direction, current);
                default:
                    return current;
            }
        case ArrangeKind::VERTICAL:
            switch (direction) {
                case FocusDirection::FOCUS_UP:
                    return getPreviousFocusedWidget(direction, current);
                case FocusDirection::FOCUS_DOWN:
                    return getNextFocusedWidget(direction, current);
                case FocusDirection::FOCUS_LEFT:
                case FocusDirection::FOCUS_RIGHT:
                    return leaveSideways(direction, current);
                default:
                    return current;
            }
        default:
            return current;
    }
}

// Leaves when an enclosing layout still has a sibling in that direction or wraps round along it;
// otherwise current is returned and the focus stays.
Widget* Layout::leaveSideways(FocusDirection direction, Widget* current) {
    if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(this, direction)) {
        // The qualified call runs the base class's search. An unqualified one would come back to
        // this class's override and into this method again. Passing this makes the layout, not its
        // child, the starting point.
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // Returning the layout itself tells findNextFocusedWidget() that nothing in here can take the
    // focus.
    if (!checkFocusEnabledChild()) return this;
    Widget* previous = getCurrentFocusedWidget();
    // Must run before the next line, because it picks the search stored in onPassFocusToChild. It
    // may leave that unset, in which case index 0 is used.
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        // The mark makes the nested layout take its entry branch, so the descent goes on until a
        // plain widget is found. The change is then announced by the innermost layout, not again
        // at each level on the way back.
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    notifyFocusChange(current, widget);
    return widget;
}

// Walks forward past children that are not focus-enabled. With A, B and C where B is disabled, a
// step from A looks at B, remembers it in steppedOver, and then settles on C. From C, a looping
// layout starts again at A, and any other tries to leave through its ancestors.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    Widget* stepped = current;
    std::set<Widget*> steppedOver;
    const long count = static_cast<long>(_children.size());
    for (;;) {
        // A widget that is not a child here has index -1, so the walk begins at child 0.
        const long index = indexOfChild(this, stepped) + 1;
        Widget* next = nullptr;
        if (index < count) {
            next = getChildWidgetByIndex(index);
            // The lookup wraps round, so null means that this layout has no Widget among its
            // children.
            if (!next) return stepped;
        } else if (_loopFocus) {
            // Makes sure there is something to wrap to; it also guarantees that the lookup below
            // finds a widget.
            if (!checkFocusEnabledChild()) {
                return dynamic_cast<Layout*>(stepped) ? stepped : getCurrentFocusedWidget();
            }
            next = getChildWidgetByIndex(0);
        } else {
            // The end of this layout is reached, but the move may go on outside if an enclosing
            // layout has more children that way or loops along this direction.
            if (!isLastWidgetInContainer(stepped, direction) ||
                isWidgetAncestorSupportLoopFocus(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            // By now stepped may be a disabled widget that was merely skipped, so the widget
            // holding the focus is returned instead of it.
            return dynamic_cast<Layout*>(stepped) ? stepped : getCurrentFocusedWidget();
        }
        if (next->isFocusEnabled()) {
            if (auto* layout = dynamic_cast<Layout*>(next)) {
                layout->_isFocusPassing = true;
                return layout->findNextFocusedWidget(direction, layout);
            }
            notifyFocusChange(stepped, next);
            return next;
        }
        // Nothing focus-enabled is reachable when the skipping comes back to a widget it passed.
        if (!steppedOver.insert(next).second) return current;
        // The skipped child becomes the new starting point, and the next round looks at the one
        // after it.
        stepped = next;
    }
}

// Walks backwards in the same way as getNextFocusedWidget(), wrapping from the front to the last
// index when the layout loops.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    Widget* stepped = current;
    std::set<Widget*> steppedOver;
    const long count = static_cast<long>(_children.size());
    for (;;) {
        const long found = indexOfChild(this, stepped);
        // An unknown widget is treated as standing before the front, so it goes to the looping or
        // leaving branch; the forward walk would start at child 0 instead.
        const long index = found < 0 ? -1 : found - 1;
        Widget* previous = nullptr;
        if (index >= 0) {
            previous = getChildWidgetByIndex(index);
            if (!previous) return stepped;
        } else if (_loopFocus) {
            if (!checkFocusEnabledChild()) {
                return dynamic_cast<Layout*>(stepped) ? stepped : getCurrentFocusedWidget();
            }
            previous = getChildWidgetByIndex(count - 1);
        } else {
            if (!isLastWidgetInContainer(stepped, direction) ||
                isWidgetAncestorSupportLoopFocus(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            return dynamic_cast<Layout*>(stepped) ? stepped : getCurrentFocusedWidget();
        }
        if (previous->isFocusEnabled()) {
            if (auto* layout = dynamic_cast<Layout*>(previous)) {
                layout->_isFocusPassing = true;
                return layout->findNextFocusedWidget(direction, layout);
            }
            notifyFocusChange(stepped, previous);
            return previous;
        }
        // insert() reports false for a widget already passed. In a looping layout this ends a walk
        // that would otherwise circle without end.
        if (!steppedOver.insert(previous).second) return current;
        stepped = previous;
    }
}

// Children that are not widgets are passed over, first from index to the end, then from the front
// up to index. With A, B and a plain node, index 2 gives A. A negative index counts as 0, and one
// past the end searches the whole list from the front.
Widget* Layout::getChildWidgetByIndex(long index) const {
    const long count = static_cast<long>(_children.size());
    if (index < 0) index = 0;
    for (long i = index; i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children[i])) return widget;
    }
    for (long i = 0; i < index && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children[i])) return widget;
    }
    return nullptr;
}

// Climbs from the widget through the enclosing layouts and answers false at the first one with
// another child in the given direction. A layout running across the move has no say and the climb
// goes on: a right move looks straight through a vertical layout. Reaching a parent that is not a
// Layout means the edge was met at each level.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    Node* node = widget;
    while (node) {
        auto* parent = dynamic_cast<Layout*>(node->getParent());
        if (!parent) return true;
        const long index = indexOfChild(parent, node);
        const long count = static_cast<long>(parent->getChildren().size());
        switch (parent->getLayoutType()) {
            case ArrangeKind::HORIZONTAL:
                if (direction == FocusDirection::FOCUS_LEFT && index != 0) return false;
                if (direction == FocusDirection::FOCUS_RIGHT && index != count - 1) return false;
                break;
            case ArrangeKind::VERTICAL:
                if (direction == FocusDirection::FOCUS_UP && index != 0) return false;
                if (direction == FocusDirection::FOCUS_DOWN && index != count - 1) return false;
                break;
            default:
                // Child order says nothing about direction in other layout kinds, so the widget is
                // not counted as the last one.
                return false;
        }
        node = parent;
    }
    return true;
}

// Starts at the widget's parent, so a layout passed in is not asked about its own loop setting. A
// looping layout counts if it runs along the move; one running across it is passed over and the
// climb continues.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    Node* node = widget;
    while (node) {
        auto* parent = dynamic_cast<Layout*>(node->getParent());
        if (!parent) return false;
        if (parent->isLoopFocus()) {
            switch (parent->getLayoutType()) {
                case ArrangeKind::HORIZONTAL:
                    if (isHorizontalMove(direction)) return true;
                    break;
                case ArrangeKind::VERTICAL:
                    if (isVerticalMove(direction)) return true;
                    break;
                default:
                    return false;
            }
        }
        node = parent;
    }
    return false;
}

// Looks at direct children only. A nested layout counts by its own focus flag, even when nothing
// inside it can take the focus.
bool Layout::checkFocusEnabledChild() const {
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

// Goes depth first in child order, and does not ask whether the widget can take the focus: it
// serves as a point of reference, not as a target.
Widget* Layout::findFirstNonLayoutWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) return found;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Compares the centre of baseWidget with that of the first plain widget to tell a normal entry
// from a wrapped one. Moving left from x = 300 to a widget at 100 is an ordinary step, so the
// nearest child is wanted. Moving left from x = 50 to the same widget means the focus came round,
// so the farthest child is. Equal centres choose nearest for right and farthest for the other
// directions.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget) return;
    Widget* first = findFirstNonLayoutWidget();
    // Nothing to compare with: the search chosen last stays in use.
    if (!first) return;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    const Vec2 firstCentre = getWorldCenterPoint(first);
    bool nearest = true;
    switch (direction) {
        case FocusDirection::FOCUS_LEFT:
            nearest = base.x > firstCentre.x;
            break;
        case FocusDirection::FOCUS_RIGHT:
            nearest = !(base.x > firstCentre.x);
            break;
        case FocusDirection::FOCUS_UP:
            nearest = base.y < firstCentre.y;
            break;
        case FocusDirection::FOCUS_DOWN:
            nearest = base.y > firstCentre.y;
            break;
        default:
            return;
    }
    if (nearest) {
        // The lambda holds a bare this, so a copy of it must not outlive the layout.
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findNearestChildWidgetIndex(d, w);
        };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findFarthestChildWidgetIndex(d, w);
        };
    }
}

// Estimates the extent of the contents, which getWorldCenterPoint() uses for layouts. Both axes
// are summed first and the cross axis is averaged afterwards: three widgets of 100 by 40 without
// margins in a vertical layout sum to 300 by 120, then 300 - 2 * 100 leaves 100 by 120.
Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int counted = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++counted;
            const LayoutParameter* parameter = widget->getLayoutParameter();
            const Margin margin = parameter ? parameter->getMargin() : Margin();
            const Size own = widget->getContentSize();
            // Half of both margins is added: width 100 with margins 10 and 20 counts as 115.
            size.width += own.width + (margin.left + margin.right) * 0.5f;
            size.height += own.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // Across the layout's direction the extent is the average of the widgets'.
    if (counted > 0) {
        if (_layoutType == ArrangeKind::VERTICAL) size.width -= (counted - 1) * (size.width / counted);
        if (_layoutType == ArrangeKind::HORIZONTAL) size.height -= (counted - 1) * (size.height / counted);
    }
    return size;
}

// The middle is taken in the widget's own space and then converted, so widgets under different
// parents can be compared.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    if (!widget) return Vec2::ZERO;
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    // With no outside widget to measure from, the first focus-enabled child is taken, or index 0
    // when there is none.
    if (!baseWidget || baseWidget == this) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            auto* widget = dynamic_cast<Widget*>(_children[i]);
            if (widget && widget->isFocusEnabled()) return static_cast<int>(i);
        }
        return 0;
    }
    // The direction matters only for this check; the choice below goes by straight-line distance.
    if (static_cast<int32_t>(direction) > 3) return 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    float best = FLT_MAX;
    int found = 0;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children[i]);
        if (!widget || !widget->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(widget);
        // A nested layout is judged by its closest focusable content, not by its own centre. That
        // distance comes truncated, so a layout at 10.7 counts as 10 and beats a widget at 10.4.
        const float distance = layout ? layout->calculateNearestDistance(baseWidget)
                                      : (getWorldCenterPoint(widget) - base).length();
        // The strict comparison keeps the earlier child on a tie. It also rejects a nested layout
        // with nothing to focus, which reports FLT_MAX.
        if (distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Same walk as the nearest search with the comparison turned round; ties still go to the earlier
// child.
int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget || baseWidget == this) {
        for (std::size_t i = 0; i < _children.size(); ++i) {
            auto* widget = dynamic_cast<Widget*>(_children[i]);
            if (widget && widget->isFocusEnabled()) return static_cast<int>(i);
        }
        return 0;
    }
    if (static_cast<int32_t>(direction) > 3) return 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    // Starts below any real distance, so even a child at distance 0 is accepted, while an empty
    // nested layout, which reports this same value, is not.
    float best = -FLT_MAX;
    int found = 0;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children[i]);
        if (!widget || !widget->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(widget);
        const float distance = layout ? layout->calculateFarthestDistance(baseWidget)
                                      : (getWorldCenterPoint(widget) - base).length();
        if (distance > best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Recurses through nested layouts whatever their own focus flag says; plain widgets count only
// when focus-enabled. FLT_MAX comes back when nothing qualifies, and callers rely on it losing
// each comparison.
float Layout::calculateNearestDistance(Widget* baseWidget) {
    float best = FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            distance = layout->calculateNearestDistance(baseWidget);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            distance = (getWorldCenterPoint(widget) - base).length();
        } else {
            continue;
        }
        // Drops the fraction, so 3.2 and 3.9 both count as 3.
        distance = std::trunc(distance);
        if (distance < best) best = distance;
    }
    return best;
}

// Counterpart for the farthest search: -FLT_MAX stands for nothing found, so an empty layout loses
// here as well.
float Layout::calculateFarthestDistance(Widget* baseWidget) {
    float best = -FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            distance = layout->calculateFarthestDistance(baseWidget);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            distance = (getWorldCenterPoint(widget) - base).length();
        } else {
            continue;
        }
        distance = std::trunc(distance);
        if (distance > best) best = distance;
    }
    return best;
}

}  // namespace ui
}  // namespace bolt
