#pragma once

#include <cstdint>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class Renderer;

// Draws its children only inside an axis-aligned rectangle, through the GL scissor test. The
// rectangle is in the node's own coordinates; at draw time its world bounds become the scissor
// box, intersected with the box of any enclosing scissor clip, and the enclosing box is put back
// afterwards, so these nodes nest.
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ~ClippingRectangleNode() override = default;

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }

    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The clipping region's bounds in world (design) points.
    Rect getWorldClippingRegion() const;

protected:
    ClippingRectangleNode() = default;

    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    Rect _clippingRegion;
    bool _clippingEnabled = true;

    // What the before-visit command found, for the after-visit command to put back.
    bool _applied = false;
    bool _savedScissorEnabled = false;
    GLint _savedScissorBox[4] = {0, 0, 0, 0};

    CustomCommand _beforeVisitCommand;
    CustomCommand _afterVisitCommand;
};

}  // namespace bolt
