#pragma once

#include "bolt/scene/nodes/Node.h"

struct NVGcontext;

namespace bolt {
namespace extension {

// The base of the vector-drawing nodes: a node that draws nothing itself and hands out the one
// vector-path context of the process.
class NVGNode : public Node {
public:
    // Made on first use and kept until the process ends; null while it cannot be made (no GL
    // context yet), in which case the next call tries again.
    static NVGcontext* sharedContext();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

}  // namespace extension
}  // namespace bolt
