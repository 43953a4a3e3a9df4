#pragma once

// Armatures draw their bones themselves, and batch nodes draw their armatures inside render
// groups: the visit of such a node loads its model-view on the director's stack and calls its
// draw, which handles the children; they are never visited on their own.

#include <cstdint>

#include "bolt/foundation/math/Mat4.h"

namespace bolt {
class Director;
class Node;
class Renderer;
}  // namespace bolt

namespace studio {

// Nothing while the node is hidden or the visiting camera does not draw it. `director` is the
// node's own (may be null: no matrix stack then).
void visitDrawingChildrenItself(bolt::Node* node, bolt::Director* director, bolt::Renderer* renderer,
                                const bolt::Mat4& parentTransform, uint32_t parentFlags);

}  // namespace studio
