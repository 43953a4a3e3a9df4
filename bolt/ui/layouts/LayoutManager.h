#pragma once

#include <cstdint>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

// Places the widget children of a layout from their layout parameters. A layout makes a new,
// autoreleased manager for every pass; none is reused.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void layoutChildren(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// Left to right: each widget after the right edge (plus right margin) of the one before, its
// height placed by its gravity (top by default).
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void layoutChildren(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

// Top to bottom: each widget under the bottom edge (minus bottom margin) of the one before, its
// width placed by its gravity (left by default).
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void layoutChildren(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

// Each widget at a corner, edge middle or centre of the layout, or beside a sibling named by its
// parameter. A widget waits for its sibling to be placed; there are as many passes as widgets, so
// any chain completes and a cycle leaves its widgets where they were.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void layoutChildren(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

    // Collects the widgets with a relative parameter and clears their placed flags.
    void getAllWidgets(LayoutProtocol* layout);
    // The sibling whose relative name the widget's parameter names, or null.
    Widget* getRelativeWidget(Widget* widget);
    // False when the widget must wait for its sibling.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    int64_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace ui
}  // namespace bolt
