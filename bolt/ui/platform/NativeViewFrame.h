#pragma once

// Where a native view laid over the game goes: the widget's world rectangle in the device view's
// points. Shared by the web view and the video player.

namespace bolt {

class BTEAGLView;
class Node;

namespace ui {
namespace detail {

struct NativeViewFrame {
    float x = 0.0f;  // left, points from the device view's left edge
    float y = 0.0f;  // top, points from the device view's top edge
    float width = 0.0f;
    float height = 0.0f;
};

// False (and the frame untouched) while the director has no GL view. Without a device view the
// content scale is taken as 1.
bool nativeViewFrame(const Node& node, NativeViewFrame* frame);

// The director's device view, or null (a GL view of its own kind, or none).
BTEAGLView* deviceView();

// A frame value truncated toward zero, clamped to the int range (NaN gives 0) so that a widget
// scaled out of all measure never makes an undefined conversion.
int truncatedFrameValue(float value);

}  // namespace detail
}  // namespace ui
}  // namespace bolt
