/*
 * Converts a node's rectangle from world coordinates, where y grows upward, to points of the
 * device view, where y grows downward from the top edge. The director's sizes and scales are read
 * anew on each call and nothing is stored, so a caller has to ask again after the node moves.
 */
#include "bolt/ui/platform/NativeViewFrame.h"

#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace ui {
namespace detail {

BTEAGLView* deviceView() {
    Director* director = Director::getInstance();
    GLView* glView = director ? director->getOpenGLView() : nullptr;
    return glView ? glView->getEAGLView() : nullptr;
}

bool nativeViewFrame(const Node& node, NativeViewFrame* frame) {
    Director* director = Director::getInstance();
    GLView* glView = director ? director->getOpenGLView() : nullptr;
    if (!glView || !frame) return false;
    const Size frameSize = glView->getFrameSize();
    const Size winSize = director->getWinSize();
    BTEAGLView* device = glView->getEAGLView();
    const double c = device ? static_cast<double>(device->contentScaleFactor()) : 1.0;
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    const Vec2 lb = node.convertToWorldSpace(Vec2(0.0f, 0.0f));
    const Size& content = node.getContentSize();
    const Vec2 rt = node.convertToWorldSpace(Vec2(content.width, content.height));
    // Products in single precision, the divisions in double precision.
    const float left = frameSize.width / 2 + (lb.x - winSize.width / 2) * sx;
    // Offsets from the design centre are scaled about the frame's centre, and y flips. With a
    // frame 640 high, a design height of 320, sy 2 and rt.y 300, top is 320 - (300 - 160) * 2 =
    // 40, which is 20 points at c = 2.
    const float top = frameSize.height / 2 - (rt.y - winSize.height / 2) * sy;
    const float width = (rt.x - lb.x) * sx;
    const float height = (rt.y - lb.y) * sy;
    frame->x = static_cast<float>(left / c);
    frame->y = static_cast<float>(top / c);
    frame->width = static_cast<float>(width / c);
    frame->height = static_cast<float>(height / c);
    return true;
}

int truncatedFrameValue(float value) {
    if (std::isnan(value)) return 0;
    // As a float this literal rounds up to 2147483648, so >= catches values whose cast would
    // overflow.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace detail
}  // namespace ui
}  // namespace bolt
