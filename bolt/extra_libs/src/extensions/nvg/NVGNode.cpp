/*
 * Creates the shared NanoVG context on demand, with anti-aliasing and stencil strokes, and gives
 * the base node an empty draw.
 */
#include "bolt/extra_libs/src/extensions/nvg/NVGNode.h"

#include "sim/nanovg/NanoVG.h"

namespace bolt {
namespace extension {

NVGcontext* NVGNode::sharedContext() {
    static NVGcontext* context = nullptr;
    if (!context) context = nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    return context;
}

void NVGNode::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace extension
}  // namespace bolt
