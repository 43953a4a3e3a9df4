#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Utils.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class Node;

namespace utils {

// Saves what the current frame shows once it is drawn: the capture runs inside the renderer after
// every other command of the frame. The file is a PNG when the name contains ".png", else a JPEG,
// both without alpha; a relative name lands in the writable folder. The callable (which may be
// empty) then hears whether the file was written and its full path. Every request is answered,
// however many arrive within one frame. Main thread only.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename);

// Reads the frame buffer now and saves it as captureScreen describes.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename);

// Every node that node.enumerateChildren reports for the name pattern, in the order reported.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// The world-space box of the node's content and its visible descendants (a hidden child hides its
// whole subtree; the node's own visibility does not count). Empty boxes do not widen it; the zero
// rectangle when nothing has a size.
Rect getCascadeBoundingBox(Node* node);

}  // namespace utils
}  // namespace bolt
