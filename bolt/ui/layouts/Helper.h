#pragma once

#include <cstddef>
#include <string>

#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class Node;

namespace ui {

class Widget;

// Static helpers of the widget toolkit: widget search in a tree, UTF-8 substrings, cap-inset
// clamping and the process-wide switch of the layout-component system.
class Helper {
public:
    // Depth first, pre-order, through widget children only; null when nothing matches.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // Characters [start, start + count) of a UTF-8 string; count npos means to the end. Empty
    // when the string is not valid UTF-8 lead bytes or has no character number start.
    static std::string getSubStringOfUTF8String(const std::string& str, std::size_t start,
                                                std::size_t length);

    // Off: refreshing a layout component no longer refreshes its owner's children.
    static void changeLayoutSystemActiveState(bool active);
    static bool isLayoutSystemActive();
    // Refreshes the layout component of every child of the node, down the tree.
    static void doLayout(Node* rootNode);

    // Cap insets that a texture of this size can hold: an axis whose insets exceed the size is
    // zeroed.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
};

}  // namespace ui
}  // namespace bolt
