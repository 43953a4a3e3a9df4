/*
 * Computes and sets the positions of a layout's widget children for left-to-right, top-to-bottom
 * and relative arrangements. A pass takes the children and the area size from the LayoutProtocol,
 * and children without the matching kind of parameter are left alone. The linear managers walk the
 * children once, carrying a running edge from widget to widget. The relative manager first
 * collects its widgets, then walks them repeatedly: base position, margins, move, placed flag, in
 * that order, with intermediate results kept in member fields. The formulas turn a wanted edge
 * into a position through the anchor point, with y growing upwards.
 */
#include "bolt/ui/layouts/LayoutManager.h"

#include <new>
#include <vector>

#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {
namespace {

// Gives up the creator's reference through autorelease, so a caller of create() must not release
// the manager itself. A null from the nothrow new passes through unchanged.
template <typename T>
T* autoreleased(T* manager) {
    if (manager) manager->autorelease();
    return manager;
}

// The children of one pass, each retained until the pass ends, so that a widget whose setter
// removes a sibling cannot leave the manager holding a freed node.
Vector<Node*> itemsOf(LayoutProtocol* layout) {
    Vector<Node*> items;
    for (Node* node : layout->getLayoutItems()) {
        if (node) items.pushBack(node);
    }
    return items;
}

// Sets the out parameter on every path, to null when the child is no widget. A widget with no
// parameter, or one of another kind, also gives a null result, so callers need to test only the
// return value.
LinearLayoutParameter* linearParameterOf(Node* child, Widget** widget) {
    *widget = dynamic_cast<Widget*>(child);
    if (!*widget) return nullptr;
    return dynamic_cast<LinearLayoutParameter*>((*widget)->getLayoutParameter());
}

RelativeLayoutParameter* relativeParameterOf(Widget* widget) {
    return widget ? dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

}  // namespace

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

// Works from a running left edge. With anchor.x 0.5, width 100, left margin 10 and right margin 5,
// the first widget gets x = 0 + 50 + 10 = 60; if its right boundary is then 110, the next one
// starts from edge 115.
void LinearHorizontalLayoutManager::layoutChildren(LayoutProtocol* layout) {
    if (!layout) return;
    const Size area = layout->getLayoutAreaSize();
    float edge = 0.0f;
    // The temporary vector lives until the loop ends, and so do the references it holds on the
    // children.
    for (Node* child : itemsOf(layout)) {
        Widget* widget = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(child, &widget);
        // A skipped child does not advance the edge, so it takes up no room in the row.
        if (!parameter) continue;
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        const Margin margin = parameter->getMargin();

        const float x = edge + anchor.x * size.width + margin.left;
        float y;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::GravityKind::BOTTOM:
                y = anchor.y * size.height;
                break;
            case LinearLayoutParameter::GravityKind::CENTER_VERTICAL:
                // Centres the box whatever the anchor: in a height of 200, a widget 40 high gets y
                // = 80 with anchor.y 0 and y = 120 with anchor.y 1, covering 80 to 120 both times.
                y = area.height / 2.0f - size.height * (0.5f - anchor.y);
                break;
            // Takes NONE and TOP, and also the gravities that only mean something in a vertical
            // layout.
            default:
                y = area.height - (1.0f - anchor.y) * size.height;
                break;
        }
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        // Read after setPosition, because the boundary depends on where the widget now stands.
        edge = widget->getRightBoundary() + margin.right;
    }
}

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

// Works downwards from the top of the area. With height 300, a widget 50 high, anchor.y 0.5, top
// margin 10 and bottom margin 5, y = 300 - 25 - 10 = 265, and the next edge is 265 - 25 - 5 = 235.
void LinearVerticalLayoutManager::layoutChildren(LayoutProtocol* layout) {
    if (!layout) return;
    const Size area = layout->getLayoutAreaSize();
    float edge = area.height;
    for (Node* child : itemsOf(layout)) {
        Widget* widget = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(child, &widget);
        if (!parameter) continue;
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        const Margin margin = parameter->getMargin();

        float x;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::GravityKind::RIGHT:
                // Puts the right side on the area's right side: width 300, widget 80 wide and
                // anchor.x 0.25 give x = 300 - 60 = 240, with 60 of the widget to the right of
                // that point.
                x = area.width - (1.0f - anchor.x) * size.width;
                break;
            case LinearLayoutParameter::GravityKind::CENTER_HORIZONTAL:
                x = area.width / 2.0f - size.width * (0.5f - anchor.x);
                break;
            default:
                x = anchor.x * size.width;
                break;
        }
        x += margin.left;
        const float y = edge - (1.0f - anchor.y) * size.height - margin.top;
        // The node's setter: a vertical pass leaves the widget's position percent as it was.
        widget->setPosition(x, y);
        edge = (widget->getPositionY() - anchor.y * size.height) - margin.bottom;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

// Needs a non-null layout, which layoutChildren has checked. The count it sets is the number of
// passes to run, not a tally of widgets still waiting.
void RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    _unlayoutChildCount = 0;
    _widgetChildren.clear();
    for (Node* child : layout->getLayoutItems()) {
        Widget* widget = dynamic_cast<Widget*>(child);
        RelativeLayoutParameter* parameter = relativeParameterOf(widget);
        if (!parameter) continue;
        // The flag lives in the parameter and outlasts the manager, so a true left by an earlier
        // layout pass would make layoutChildren skip this widget.
        parameter->setPlaced(false);
        ++_unlayoutChildCount;
        _widgetChildren.pushBack(widget);
    }
}

// Searches the collected widgets only, so a sibling without a relative parameter is not found.
// When several share a name, the first in collection order wins. The sibling's parameter is left
// in _relativeWidgetLP for the caller's placed check, and is reset first so that no earlier result
// survives.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    _relativeWidgetLP = nullptr;
    RelativeLayoutParameter* parameter = relativeParameterOf(widget);
    if (!parameter) return nullptr;
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    for (Widget* sibling : _widgetChildren) {
        RelativeLayoutParameter* siblingParameter = relativeParameterOf(sibling);
        if (siblingParameter && siblingParameter->getRelativeName() == name) {
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

// Computes the position before margins for _widget, whose relative parameter must exist. On false
// the final position fields hold only zeros and must not be applied.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    using Align = RelativeLayoutParameter::AlignKind;
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    const Size area = layout->getLayoutAreaSize();
    const float lw = area.width;
    const float lh = area.height;
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    Widget* sibling = getRelativeWidget(_widget);
    // A sibling that exists but has not been placed yet: wait for a later pass.
    if (sibling && _relativeWidgetLP && !_relativeWidgetLP->isPlaced()) {
        const Align align = relativeParameterOf(_widget)->getAlign();
        // The range covers ABOVE_LEFT to BELOW_RIGHT, the alignments that read the sibling's
        // boundaries, so it depends on the enumerator values. Parent alignments never wait, even
        // if a sibling is named.
        if (static_cast<int32_t>(align) >= 10 && static_cast<int32_t>(align) <= 21) return false;
    }
    float l = 0, r = 0, t = 0, b = 0;
    Size ss;
    if (sibling) {
        l = sibling->getLeftBoundary();
        r = sibling->getRightBoundary();
        t = sibling->getTopBoundary();
        b = sibling->getBottomBoundary();
        ss = sibling->getContentSize();
    }

    float& fx = _finalPositionX;
    float& fy = _finalPositionY;
    switch (relativeParameterOf(_widget)->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
            fx = ap.x * cs.width;
            fy = lh - (1.0f - ap.y) * cs.height;
            break;
        case Align::PARENT_TOP_CENTER:
            fx = lw / 2.0f - cs.width * (0.5f - ap.x);
            fy = lh - (1.0f - ap.y) * cs.height;
            break;
        case Align::PARENT_TOP_RIGHT:
            fx = lw - (1.0f - ap.x) * cs.width;
            fy = lh - (1.0f - ap.y) * cs.height;
            break;
        case Align::PARENT_LEFT_CENTER:
            fx = ap.x * cs.width;
            fy = lh / 2.0f - cs.height * (0.5f - ap.y);
            break;
        case Align::PARENT_CENTER:
            fx = lw / 2.0f - cs.width * (0.5f - ap.x);
            fy = lh / 2.0f - cs.height * (0.5f - ap.y);
            break;
        case Align::PARENT_RIGHT_CENTER:
            fx = lw - (1.0f - ap.x) * cs.width;
            fy = lh / 2.0f - cs.height * (0.5f - ap.y);
            break;
        case Align::PARENT_BOTTOM_LEFT:
            fx = ap.x * cs.width;
            fy = ap.y * cs.height;
            break;
        case Align::PARENT_BOTTOM_CENTER:
            fx = lw / 2.0f - cs.width * (0.5f - ap.x);
            fy = ap.y * cs.height;
            break;
        case Align::PARENT_BOTTOM_RIGHT:
            fx = lw - (1.0f - ap.x) * cs.width;
            fy = ap.y * cs.height;
            break;
        // The cases from here on need the sibling. Without one they keep (0, 0) and the method
        // still returns true, so the widget is placed there, shifted by its margins.
        case Align::ABOVE_LEFT:
            if (!sibling) break;
            fx = l + ap.x * cs.width;
            fy = t + ap.y * cs.height;
            break;
        case Align::ABOVE_CENTER:
            if (!sibling) break;
            // Lines up the two centres: a sibling with left 100 and width 60, and a widget 20 wide
            // with anchor.x 0, give 100 + 30 + 0 - 10 = 120, so both are centred on 130.
            fx = l + ss.width / 2.0f + ap.x * cs.width - cs.width / 2.0f;
            fy = t + ap.y * cs.height;
            break;
        case Align::ABOVE_RIGHT:
            if (!sibling) break;
            fx = r - (1.0f - ap.x) * cs.width;
            fy = t + ap.y * cs.height;
            break;
        case Align::LEFT_OF_TOP:
            if (!sibling) break;
            fx = l - (1.0f - ap.x) * cs.width;
            fy = t - (1.0f - ap.y) * cs.height;
            break;
        case Align::LEFT_OF_CENTER:
            if (!sibling) break;
            fx = l - (1.0f - ap.x) * cs.width;
            fy = b + ss.height / 2.0f + ap.y * cs.height - cs.height / 2.0f;
            break;
        case Align::LEFT_OF_BOTTOM:
            if (!sibling) break;
            fx = l - (1.0f - ap.x) * cs.width;
            fy = b + ap.y * cs.height;
            break;
        case Align::RIGHT_OF_TOP:
            if (!sibling) break;
            fx = r + ap.x * cs.width;
            fy = t - (1.0f - ap.y) * cs.height;
            break;
        case Align::RIGHT_OF_CENTER:
            if (!sibling) break;
            fx = r + ap.x * cs.width;
            fy = b + ss.height / 2.0f + ap.y * cs.height - cs.height / 2.0f;
            break;
        case Align::RIGHT_OF_BOTTOM:
            if (!sibling) break;
            fx = r + ap.x * cs.width;
            fy = b + ap.y * cs.height;
            break;
        case Align::BELOW_LEFT:
            if (!sibling) break;
            fx = l + ap.x * cs.width;
            fy = b - (1.0f - ap.y) * cs.height;
            break;
        case Align::BELOW_CENTER:
            if (!sibling) break;
            fx = l + ss.width / 2.0f + ap.x * cs.width - cs.width / 2.0f;
            fy = b - (1.0f - ap.y) * cs.height;
            break;
        case Align::BELOW_RIGHT:
            if (!sibling) break;
            fx = r - (1.0f - ap.x) * cs.width;
            fy = b - (1.0f - ap.y) * cs.height;
            break;
        default:
            break;
    }
    return true;
}

// Adjusts the fields just computed in place, so it must run exactly once after each successful
// calculation. Only margins on the sides the alignment fixes count: PARENT_TOP_RIGHT with right 10
// and top 5 moves (250, 180) to (240, 175), while PARENT_CENTER ignores margins.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    using Align = RelativeLayoutParameter::AlignKind;
    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    const Margin margin = parameter->getMargin();
    float& fx = _finalPositionX;
    float& fy = _finalPositionY;
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
        case Align::RIGHT_OF_TOP:
        case Align::BELOW_LEFT:
            fx += margin.left;
            fy -= margin.top;
            break;
        case Align::PARENT_TOP_CENTER:
        case Align::BELOW_CENTER:
            fy -= margin.top;
            break;
        case Align::PARENT_TOP_RIGHT:
        case Align::LEFT_OF_TOP:
        case Align::BELOW_RIGHT:
            fx -= margin.right;
            fy -= margin.top;
            break;
        case Align::PARENT_LEFT_CENTER:
        case Align::RIGHT_OF_CENTER:
            fx += margin.left;
            break;
        case Align::PARENT_CENTER:
            break;
        case Align::PARENT_RIGHT_CENTER:
        case Align::LEFT_OF_CENTER:
            fx -= margin.right;
            break;
        case Align::PARENT_BOTTOM_LEFT:
        case Align::ABOVE_LEFT:
        case Align::RIGHT_OF_BOTTOM:
            fx += margin.left;
            fy += margin.bottom;
            break;
        case Align::PARENT_BOTTOM_CENTER:
        case Align::ABOVE_CENTER:
            fy += margin.bottom;
            break;
        case Align::PARENT_BOTTOM_RIGHT:
        case Align::ABOVE_RIGHT:
        case Align::LEFT_OF_BOTTOM:
            fx -= margin.right;
            fy += margin.bottom;
            break;
        default:
            break;
    }
}

void RelativeLayoutManager::layoutChildren(LayoutProtocol* layout) {
    if (!layout) return;
    getAllWidgets(layout);
    // One pass per collected widget, whatever each pass placed: a chain of n widgets in reverse
    // order still completes, and a cycle of references ends with its widgets unmoved.
    while (_unlayoutChildCount > 0) {
        // If A refers to B and B to C, the order A, B, C places C in the first pass, B in the
        // second and A in the third. The order C, B, A finishes in one, as flags set earlier in a
        // pass count at once.
        for (Widget* widget : _widgetChildren) {
            _widget = widget;
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (!parameter || parameter->isPlaced()) continue;
            if (!calculateFinalPositionWithRelativeWidget(layout)) continue;
            calculateFinalPositionWithRelativeAlign();
            widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            // From here on, widgets waiting for this one may read its boundaries, so the move has
            // to come first.
            parameter->setPlaced(true);
        }
        --_unlayoutChildCount;
    }
    // Drops the collected widgets and the raw pointers into them, so the manager keeps nothing
    // from this pass.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace ui
}  // namespace bolt
